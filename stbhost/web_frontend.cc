#include "web_frontend.h"

#include <mutex>

#include "edebug.h"
#include "hostapp.h"
#include "key_map.h"
#include "key_queue.h"
#include "snapshot.h"

struct WebFrontend::Impl
{
	WebFrontend &owner;
	KeyQueue keys;
	std::mutex screenMutex;
	Screen screen;         // the last one the GUI thread handed over
	std::string text;      // its text, as the key scripts see it
	std::mutex hooksMutex;  // guards the two replaceable hooks below
	PictureFeed::Source source;
	std::function<bool(RemoteInput)> sink;
	PictureFeed feed;
	WebServer server;
	bool running = false;

	explicit Impl(WebFrontend &o)
		: owner(o), feed([this](std::vector<unsigned char> *rgb, std::string *error) { return picture(rgb, error); }),
		  server(feed)
	{
		source = [this](std::vector<unsigned char> *rgb, std::string *error) {
			Screen copy;
			{
				std::lock_guard<std::mutex> lock(screenMutex);
				copy = screen;
			}
			return drawScreen(copy, rgb, error);
		};
	}

	bool picture(std::vector<unsigned char> *rgb, std::string *error)
	{
		PictureFeed::Source now;
		{
			std::lock_guard<std::mutex> lock(hooksMutex);
			now = source;
		}
		return now(rgb, error);
	}

	bool press(RemoteInput input)
	{
		std::function<bool(RemoteInput)> now;
		{
			std::lock_guard<std::mutex> lock(hooksMutex);
			now = sink;
		}
		return now(std::move(input));
	}

	// GUI thread, after every redraw.
	void redrawn(const Screen &s)
	{
		{
			std::lock_guard<std::mutex> lock(screenMutex);
			screen = s;
			text = s.text();
		}
		feed.changed();
	}

	// GUI thread, one input per loop round.
	void deliver(const RemoteInput &input)
	{
		HostApp *host = HostApp::getInstance();
		for (int key : input.keys)
		{
			if (!input.keyboard)
			{
				host->deliverKey(key);
				continue;
			}
			KeyAction action = mapTerminalKey(key, currentKeyContext());
			switch (action.kind)
			{
			case KeyAction::Remote: host->deliverKey(action.key); break;
			case KeyAction::Quit: host->deliverKey(HostApp::keyFromName("EXIT")); break;
			case KeyAction::Snapshot:
				if (owner.onSnapshot)
					owner.onSnapshot();
				break;
			case KeyAction::Redraw: host->invalidate(); break;
			case KeyAction::None: break;
			}
		}
	}
};

WebFrontend::WebFrontend() : impl_(new Impl(*this))
{
	impl_->keys.deliver = [this](const RemoteInput &input) { impl_->deliver(input); };
	impl_->sink = [this](RemoteInput input) { return queueForGui(std::move(input)); };
	impl_->server.keySink = [this](RemoteInput input) { return impl_->press(std::move(input)); };
	impl_->server.screenText = [this] {
		std::lock_guard<std::mutex> lock(impl_->screenMutex);
		return impl_->text;
	};
	impl_->server.helpLine = keyHelpLine();
}

WebFrontend::~WebFrontend()
{
	stop();
}

bool WebFrontend::start(const WebServer::Settings &settings, std::string *error)
{
	if (!impl_->keys.start(error))
		return false;
	HostApp *host = HostApp::getInstance();
	// The first picture: the feed must not wait for the first redraw.
	impl_->redrawn(host->render());
	impl_->feed.start();
	if (!impl_->server.start(settings, error))
	{
		impl_->feed.stop();
		impl_->keys.stop();
		return false;
	}
	host->onRedraw = [this](const Screen &screen) { impl_->redrawn(screen); };
	host->invalidate();
	impl_->running = true;
	eDebug("[web] the page is served on port %d", impl_->server.port());
	return true;
}

void WebFrontend::stop()
{
	if (!impl_->running)
		return;
	impl_->running = false;
	HostApp::getInstance()->onRedraw = nullptr;
	impl_->server.stop();
	impl_->feed.stop();
	impl_->keys.stop();
}

std::string WebFrontend::url() const
{
	return impl_->server.url();
}

int WebFrontend::port() const
{
	return impl_->server.port();
}

void WebFrontend::setPictureSource(PictureFeed::Source source)
{
	std::lock_guard<std::mutex> lock(impl_->hooksMutex);
	impl_->source = std::move(source);
}

void WebFrontend::pictureChanged()
{
	impl_->feed.changed();
}

void WebFrontend::setKeySink(std::function<bool(RemoteInput)> sink)
{
	std::lock_guard<std::mutex> lock(impl_->hooksMutex);
	impl_->sink = std::move(sink);
}

bool WebFrontend::queueForGui(RemoteInput input)
{
	return impl_->keys.push(std::move(input));
}
