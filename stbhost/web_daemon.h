#ifndef STBHOST_WEB_DAEMON_H
#define STBHOST_WEB_DAEMON_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "web_access.h"

// The one place that speaks to the HTTP library (libmicrohttpd): it binds,
// runs the library's own pool of threads and limits, reads each request
// whole under the access rules (web_access.h) and hands it to `handle` as
// plain data; what comes back is sent, at once or, for a live body, piece
// by piece as it is made.

// A body made while it is sent (the server-sent events, the film). Its
// `next` runs on a thread of its own, never on the library's.
class LiveBody
{
public:
	virtual ~LiveBody() {}
	// Waits up to about half a second for the next piece; false at the
	// end. `*piece` may stay empty (nothing new yet: asked again). Asked
	// again only once the last piece has been sent.
	virtual bool next(std::string *piece) = 0;
	// The page has gone, or the server stops; called once, after the last
	// `next` has returned.
	virtual void left() {}
};

struct WebRequest
{
	std::string method, path, body;
	std::string peerIp;
	// A header's value ("" when missing); the name in any case.
	std::function<std::string(const char *)> header;
};

struct WebAnswer
{
	int status = 200;
	std::string type = "text/plain; charset=utf-8";
	std::string body;
	std::vector<std::pair<std::string, std::string>> headers;
	std::shared_ptr<LiveBody> live;  // else `body`
	// The log has a line for every answer but a GET's 200, unless `logged`;
	// `logNote` is added to it (the reason of a refusal, the key pressed).
	bool logged = false;
	std::string logNote;

	static WebAnswer error(int status, const std::string &message);
};

class WebDaemon
{
public:
	struct Settings
	{
		std::string host = "127.0.0.1";
		int port = 0;
		// A listening socket opened already (listening_socket.h), which
		// the daemon then owns; -1: it opens one on host:port itself.
		int socket = -1;
		std::string token;
		std::vector<std::string> addresses;  // the only ones answered (page_addresses.h); empty: any
		RequestLimits request;
		ConnectionTable::Limits connections;
		int idleSeconds = 5;          // a connection that sends nothing is closed
		size_t connectionsInAll = 512;
		size_t connectionsPerClient = 64;
		size_t memoryPerConnection = 32 * 1024;
		int threads = 8;
	};

	WebDaemon();
	~WebDaemon();  // stops

	// Called on the library's threads for each request that passed the
	// access rules; it must not wait long: a live body waits on its own
	// thread.
	std::function<WebAnswer(const WebRequest &)> handle;
	// One line for each request worth it (refusals, keys, the page and the
	// streams); the refusals of the rules come here too, a few a second.
	std::function<void(const std::string &)> log;

	bool start(const Settings &settings, std::string *error);
	// Ends the live bodies and the library's threads.
	void stop();
	int port() const;

	struct Impl;

private:
	std::unique_ptr<Impl> impl_;
};

#endif
