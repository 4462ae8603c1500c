/*
 * Routes each request the daemon lets through to the page's files, the PNG picture, the screen
 * text, key presses, the event stream or the film. start checks the token's length, loads the page
 * with the token, and then starts the daemon with route as its handler. A press goes to
 * owner.keySink, whose PressResult picks the answer: 204, 429 or 409. newToken makes a
 * 32-character hex token from 16 random bytes.
 */
#include "web_server.h"

#include <errno.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>

#include "browser_keys.h"
#include "edebug.h"
#include "host_options.h"
#include "keyscript.h"
#include "remote_keys.h"
#include "visible_text.h"
#include "web_daemon.h"
#include "web_events.h"
#include "web_film.h"
#include "web_page.h"

namespace
{
// The body limit handed to the daemon; a key's body is short.
const size_t maxBody = 4096;
const int maxStreams = 4;  // live pictures at once

// Server threads log through the host's one log, which any thread may use.
void webLog(const std::string &line)
{
	eDebug("[web] %s", line.c_str());
}

std::string trimmed(const std::string &s)
{
	// An all-whitespace string gives an empty one.
	size_t b = s.find_first_not_of(" \t\r\n");
	if (b == std::string::npos)
		return std::string();
	return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The remote's keys as /key takes them, from the one table of names.
std::string remoteKeyNames()
{
	// Comma-separated, for the message that refuses an unknown remote key.
	std::string names;
	for (int key = 0; key < remoteKeyCount; ++key)
		names += std::string(names.empty() ? "" : ", ") + remoteKeyName(key);
	return names;
}

// Part of a client's input fit for a message: short and printable.
std::string shown(const std::string &s)
{
	std::string out;
	// Example: "a\nb" becomes "a?b"; a 70-character input keeps 60 characters and gains "...".
	for (char c : s.substr(0, 60))
		out += (unsigned char)c < 0x20 || c == 0x7f ? '?' : c;
	return s.size() > 60 ? out + "..." : out;
}

std::string jsonEscaped(const std::string &s)
{
	std::string out;
	for (char c : s)
	{
		// Quotes and backslashes are escaped; control characters are dropped rather than escaped,
		// and bytes from 0x80 up pass unchanged.
		if (c == '"' || c == '\\')
			out += '\\';
		if ((unsigned char)c >= 0x20)
			out += c;
	}
	return out;
}

WebAnswer text(const std::string &body, const char *type = "text/plain; charset=utf-8")
{
	WebAnswer a;
	a.type = type;
	a.body = body;
	// Every text answer is marked no-store.
	a.headers = {{"Cache-Control", "no-store"}};
	return a;
}
}

struct WebServer::Impl
{
	WebServer &owner;
	PictureFeed &feed;
	Settings settings;
	WebDaemon daemon;
	WebPage page;
	// Open event streams, shared with eventStream across the server's threads and checked against
	// maxStreams.
	std::atomic<int> streams{0};

	Impl(WebServer &o, PictureFeed &f) : owner(o), feed(f) {}

	WebAnswer picture()
	{
		// Without a film open the current frame is served as it is.
		PictureFeed::Frame frame = feed.current();
		if (owner.film && owner.film->isOpen())
		{
			// While a page streams the film its pictures wake no PNG: this
			// request asks for the one on the TV now. A paused film's
			// picture is no newer, and the wait ends at its bound.
			feed.changed();
			frame = feed.waitNewer(frame.version, std::chrono::milliseconds(200));
		}
		// No PNG yet: waitNewer is asked again from version 0 with a 2 s bound, and 503 follows if
		// still none.
		if (!frame.png)
			frame = feed.waitNewer(0, std::chrono::seconds(2));
		if (!frame.png)
			return WebAnswer::error(503, "no picture yet");
		WebAnswer a = text(*frame.png, "image/png");
		// The page can match this PNG with the versions the event stream sends.
		a.headers.push_back({"X-Picture-Version", std::to_string(frame.version)});
		return a;
	}

	WebAnswer key(const std::string &received, bool keyboard)
	{
		RemoteInput input;
		input.keyboard = keyboard;
		// A remote body is trimmed before parsing; a keyboard body is parsed as received.
		std::string body = keyboard ? received : trimmed(received), error;
		bool ok = keyboard ? termKeysOfBrowserKey(body, &input.keys) : KeyScript::keysOfLine(body, &input.keys, &error);
		if (!ok)
			return WebAnswer::error(400, keyboard ? "unknown keyboard key: " + shown(body)
			                                      : "expected one key name (" + remoteKeyNames() +
			                                            ") or text \"...\", not: " + shown(body));
		// With no keySink set the press counts as Busy and gets 409.
		switch (owner.keySink ? owner.keySink(std::move(input)) : PressResult::Busy)
		{
		case PressResult::Taken:
			break;
		case PressResult::Full:
			return WebAnswer::error(429, "too many keys are waiting for the receiver; try again");
		case PressResult::Busy:
			return WebAnswer::error(409, "the player holds the remote control; the key was not pressed");
		}
		WebAnswer a;
		a.status = 204;
		// The press, made short and printable, goes into the request's log line.
		a.logNote = shown(received);
		return a;
	}

	WebAnswer keyboardHelp()
	{
		std::string names;
		for (const std::string &name : namedBrowserKeys())
			names += (names.empty() ? "\"" : ",\"") + name + "\"";
		// Example: {"help":"...","player":"...","named":["a","b"]}.
		return text("{\"help\":\"" + jsonEscaped(owner.helpLine) + "\",\"player\":\"" +
		                jsonEscaped(owner.playerHelpLine) + "\",\"named\":[" + names + "]}\n",
		            "application/json");
	}

	// Every request that passed the access rules.
	WebAnswer route(const WebRequest &r)
	{
		// HEAD is routed like GET everywhere except /events.
		bool get = r.method == "GET" || r.method == "HEAD";
		if (r.method == "POST" && (r.path == "/key" || r.path == "/keyboard"))
			return key(r.body, r.path == "/keyboard");
		if (get && r.path == "/screen.png")
			return picture();
		if (get && r.path == "/screen.txt")
			return text(visibleText(owner.screenText ? owner.screenText() : std::string(), true));
		if (get && r.path == "/keyboard")
			return keyboardHelp();
		if (r.method == "GET" && r.path == "/events")
			return eventStream(feed, owner.film, streams, maxStreams);
		if (get && r.path == "/film.mp4")
			return filmAnswer(owner.film, r);
		WebAnswer a;
		if (get && page.answer(r.path, &a))
			return a;
		// Other methods get 405; a POST to an unknown path gets 404.
		if (!get && r.method != "POST")
			return WebAnswer::error(405, "the request was refused (405)");
		return WebAnswer::error(404, "no such page: " + shown(r.path));
	}
};

WebServer::WebServer(PictureFeed &feed) : impl_(new Impl(*this, feed))
{
}

WebServer::~WebServer()
{
	stop();
}

bool WebServer::start(const Settings &settings, std::string *error)
{
	// The token's length is checked before anything is loaded or opened.
	if (settings.token.size() < kMinWebTokenLength)
	{
		*error = "the web server needs a token of at least " + std::to_string(kMinWebTokenLength) + " characters";
		return false;
	}
	impl_->settings = settings;
	if (!impl_->page.load(settings.pageDir, settings.token, error))
	{
		// The socket opened beforehand is closed here, because the daemon never gets it.
		if (settings.socket >= 0)
			close(settings.socket);
		return false;
	}
	WebDaemon &daemon = impl_->daemon;
	daemon.log = webLog;
	daemon.handle = [this](const WebRequest &r) { return impl_->route(r); };
	WebDaemon::Settings d;
	d.host = settings.host;
	d.port = settings.port;
	d.socket = settings.socket;
	d.token = settings.token;
	d.addresses = settings.addresses;
	d.request.body = maxBody;
	if (!daemon.start(d, error))
		return false;
	webLog("serving on " + settings.host + ":" + std::to_string(daemon.port()));
	return true;
}

void WebServer::stop()
{
	impl_->daemon.stop();
}

int WebServer::port() const
{
	return impl_->daemon.port();
}

std::string WebServer::url() const
{
	const std::string &host = impl_->settings.host;
	std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
	return "http://" + shownHost + ":" + std::to_string(port()) + "/?token=" + impl_->settings.token;
}

std::string WebServer::newToken()
{
	unsigned char bytes[16];
	size_t got = 0;
	// getrandom may return fewer bytes than asked or be interrupted, so it is called until all 16
	// are filled.
	while (got < sizeof bytes)
	{
		ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
		if (n > 0)
			got += (size_t)n;
		else if (errno != EINTR)
			return std::string();  // no randomness, no token: the caller refuses to serve
	}
	static const char hex[] = "0123456789abcdef";
	std::string token;
	// Each byte becomes two hex digits, high nibble first: 0xa7 gives "a7".
	for (unsigned char b : bytes)
	{
		token += hex[b >> 4];
		token += hex[b & 15];
	}
	return token;
}
