#ifndef STBHOST_WEB_SERVER_H
#define STBHOST_WEB_SERVER_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "film_stream.h"
#include "picture_feed.h"
#include "remote_input.h"

// The host's HTTP server (libmicrohttpd through web_daemon.h, on threads of
// its own):
//   GET  /                  the page (index.html, remote.css, remote.js, icon.svg)
//   GET  /screen.png        the latest picture of the TV
//   GET  /screen.txt        the screen text, as the key scripts see it
//   GET  /events            server-sent events: "data: VERSION" whenever a
//                           new picture is published (at most ~25 a second);
//                           "event: film" with "data: start" when a film
//                           begins to play (or plays as the page connects)
//                           and "data: end" when it ends
//   GET  /film.mp4          the playing film as fragmented MP4 (H.264 and
//                           AAC), from its next keyframe, until it ends; 409
//                           while none plays, 503 beyond the pages it takes
//                           (web_film.h: Range and HEAD)
//   GET  /keyboard          JSON: the keyboard's help line and the names
//                           of the browser keys that are not characters
//   POST /key               body: one key name (OK, EXIT, UP, ..., 0..9) or
//                           text "..."; 204 once queued
//   POST /keyboard          body: a browser key name (browser_keys.h)
// Every request is read whole under the access rules (web_access.h), which
// bound its size, its time and the connections of each client, before
// anything else. Every request needs the token, as ?token=... or the header
// X-Token, else 403; a request from another origin, or whose Host header
// names another host than this server's address (or localhost on
// loopback), is 403 too. Bodies over 4 KiB are 413, unknown keys 400, a
// full key queue 429, a press nothing can take
// now (a player holds the remote control) 409. Nothing here ever waits for
// the GUI thread: keys go to `keySink`, pictures come from the feed.
class WebServer
{
public:
	struct Settings
	{
		std::string host = "127.0.0.1";
		int port = 0;          // 0: any free port
		int socket = -1;       // a listening socket opened already, which the server then owns
		std::string token;     // required by every request; kMinWebTokenLength or more
		std::vector<std::string> addresses;  // the only addresses answered on; empty: any the socket takes
		std::string pageDir;   // where the page's files are
	};

	// The feed must outlive the server.
	explicit WebServer(PictureFeed &feed);
	~WebServer();  // stops

	// Where presses go; Full is answered with 429, Busy with 409. Called
	// on the server's threads.
	std::function<PressResult(RemoteInput)> keySink;
	// The screen text now; called on the server's threads.
	std::function<std::string()> screenText;
	// The keyboard's help lines shown under the remote: the GUI's, and the
	// player's while it holds the remote control.
	std::string helpLine, playerHelpLine;
	// The film's stream, where the host can encode one (else /film.mp4 is
	// 404); it must outlive the server.
	FilmStream *film = nullptr;

	// Reads the page, binds and starts serving; false with the reason.
	bool start(const Settings &settings, std::string *error);
	void stop();

	// The bound port, and the address to open, token included.
	int port() const;
	std::string url() const;

	// A fresh random token (32 hex digits); empty when the system has no
	// randomness to give.
	static std::string newToken();

private:
	struct Impl;
	std::unique_ptr<Impl> impl_;
};

#endif
