#include "web_frontend.h"

#include <atomic>
#include <mutex>

#include "devices.h"
#include "edebug.h"
#include "hostapp.h"
#include "current_picture.h"
#include "key_dispatch.h"
#include "key_queue.h"
#include "player_handover.h"
#ifdef STBHOST_FILM
#include "film_encoder.h"
#endif

struct WebFrontend::Impl
{
	WebFrontend &owner;
	KeyQueue keys;
	std::mutex screenMutex;
	Screen screen;         // the last one the GUI thread handed over
	std::string text;      // its text, as the key scripts see it
	std::mutex playerMutex;  // guards the player's key sink
	std::function<PressResult(RemoteInput)> playerKeys;
	PictureFeed feed;
	FilmStream film;
#ifdef STBHOST_FILM
	FilmEncoder encoder{film};
	std::mutex encoderMutex;  // held while the encoder starts or stops; above its own
#endif
	WebServer server;
	bool running = false;

	explicit Impl(WebFrontend &o)
		: owner(o), feed([this](std::vector<uint32_t> &pixels, std::string *error) { return picture(pixels, error); }),
		  server(feed)
	{
#ifdef STBHOST_FILM
		server.film = &film;
		film.onWatchers = [this](size_t) { steerEncoder(); };
#endif
	}

	// Any thread: the encoder runs exactly while a film plays and a page
	// watches it.
	void steerEncoder()
	{
#ifdef STBHOST_FILM
		std::lock_guard<std::mutex> lock(encoderMutex);
		bool wanted = playerHolds() && film.isOpen() && film.watching() > 0;
		if (wanted && !encoder.running())
		{
			std::vector<uint32_t> first;
			bool has = PlayerHandover::getInstance()->copyPicture(first);
			std::string error;
			if (!encoder.start(has ? &first : nullptr, &error))
			{
				eDebug("[web] the film cannot be streamed: %s", error.c_str());
				film.endWatchers();
			}
		}
		else if (!wanted && encoder.running())
			encoder.stop();
#endif
	}

	// The hand-over thread, with each picture of the film.
	void filmPicture(const std::vector<uint32_t> &pixels)
	{
#ifdef STBHOST_FILM
		// The pages that watch the stream need no PNG of every picture; a
		// script's GET /screen.png asks for the one it needs.
		if (encoder.running())
		{
			encoder.offerPicture(pixels);
			return;
		}
#else
		(void)pixels;
#endif
		owner.pictureChanged();
	}

	// The feed's thread: what the TV shows (currentPicture), the GUI's
	// screen as the GUI thread last handed it over.
	bool picture(std::vector<uint32_t> &pixels, std::string *error)
	{
		Screen copy;
		{
			std::lock_guard<std::mutex> lock(screenMutex);
			copy = screen;
		}
		return currentPicture(pixels, error, &copy);
	}

	// The server's threads: to the player while it holds the remote
	// control, else into the GUI thread's queue.
	PressResult press(RemoteInput input)
	{
		if (playerHolds())
		{
			std::function<PressResult(RemoteInput)> sink;
			{
				std::lock_guard<std::mutex> lock(playerMutex);
				sink = playerKeys;
			}
			return sink ? sink(std::move(input)) : PressResult::Busy;
		}
		return keys.push(std::move(input)) ? PressResult::Taken : PressResult::Full;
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

	// GUI thread: a plug-in hands the screen and the remote control to a
	// player, or takes them back.
	void handOver(bool locked)
	{
#ifdef STBHOST_FILM
		if (locked)
			film.open();
		else
			film.close();
		steerEncoder();
#endif
		eDebug("[web] the %s holds the screen and the remote control", locked ? "player" : "GUI");
		feed.changed();
	}

	// GUI thread, one input per loop round.
	void deliver(const RemoteInput &input)
	{
		for (int key : input.keys)
			dispatchKeyAction(input.keyboard ? mapTerminalKey(key, currentKeyContext()) : KeyAction{KeyAction::Remote, key},
			                  owner.snapshot);
	}

	static bool playerHolds() { return HostApp::getInstance()->playerHoldsScreen(); }
};

WebFrontend::WebFrontend() : impl_(new Impl(*this))
{
	impl_->keys.deliver = [this](const RemoteInput &input) { impl_->deliver(input); };
	impl_->server.keySink = [this](RemoteInput input) { return impl_->press(std::move(input)); };
	impl_->server.screenText = [this] {
		std::lock_guard<std::mutex> lock(impl_->screenMutex);
		return impl_->text;
	};
	impl_->server.helpLine = keyHelpLine();
	impl_->server.playerHelpLine = playerHelpLine();
}

WebFrontend::~WebFrontend()
{
	stop();
}

bool WebFrontend::start(const FrontEndSettings &program, std::string *error)
{
	WebServer::Settings settings;
	settings.host = program.options.webHost;
	settings.port = program.options.webPort;
	settings.socket = program.options.webSocket;
	settings.token = !program.options.webToken.empty() ? program.options.webToken : WebServer::newToken();
	settings.pageDir = program.pageDir;
	settings.addresses = program.options.pageAddresses;
	if (settings.token.empty())
	{
		*error = "no random token can be had";
		return false;
	}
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
	// While the player runs: its frame buffer is the picture (see
	// currentPicture), its remote control takes the keys (the keyboard's as
	// a viewer outside a text field means them), and F12 writes the film's
	// picture, as in the terminal.
	PlayerHandover *handover = PlayerHandover::getInstance();
	handover->setFrameListener("web", [this](const std::vector<uint32_t> &pixels) { impl_->filmPicture(pixels); });
	setPlayerKeySink([this](RemoteInput input) {
		for (int key : input.keys)
		{
			KeyAction action = input.keyboard ? mapTerminalKey(key, KeyContext()) : KeyAction{KeyAction::Remote, key};
			if (!carryKeyToPlayer(action, snapshot))
				return PressResult::Busy;
		}
		return PressResult::Taken;
	});
	host->addFrontEnd(this);
	impl_->running = true;
	eDebug("[web] the page is served on port %d", impl_->server.port());
	return true;
}

void WebFrontend::stop()
{
	if (!impl_->running)
		return;
	impl_->running = false;
	HostApp::getInstance()->removeFrontEnd(this);
	PlayerHandover::getInstance()->setFrameListener("web", nullptr);
	impl_->film.close();
	impl_->server.stop();
#ifdef STBHOST_FILM
	impl_->encoder.stop();
#endif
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

void WebFrontend::setPlayerKeySink(std::function<PressResult(RemoteInput)> sink)
{
	std::lock_guard<std::mutex> lock(impl_->playerMutex);
	impl_->playerKeys = std::move(sink);
}

void WebFrontend::pictureChanged()
{
	impl_->feed.changed();
}

std::string WebFrontend::announcement() const
{
	return url();
}

void WebFrontend::redrawn(const Screen &screen)
{
	impl_->redrawn(screen);
}

void WebFrontend::handedOver()
{
	impl_->handOver(true);
}

void WebFrontend::handedBack()
{
	impl_->handOver(false);
}
