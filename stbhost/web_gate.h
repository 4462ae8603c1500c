#ifndef STBHOST_WEB_GATE_H
#define STBHOST_WEB_GATE_H

#include <functional>
#include <memory>
#include <string>

#include "request_head.h"

// The web server's front door: one thread that accepts the connections and
// reads each request whole (head and body) under fixed limits before any
// handler sees it, so that a client without the token can hold neither
// memory nor a server thread:
//   - a request beyond RequestLimits is answered 414, 431, 413 or 411 at
//     once and its connection closed;
//   - a connection that sends nothing for `idleSeconds`, or takes longer
//     than `requestSeconds` for one request, is closed (408 if it began);
//   - at most `waitingPerClient` connections of one address, and
//     `waitingInAll` in all, may be waiting for their request: a new one
//     beyond that closes the oldest waiting one of that address (else the
//     oldest of all), so that a flood of idle connections never locks out a
//     request that arrives whole;
//   - at most `servedPerClient` requests of one address, `servedInAll` in
//     all, are with the handlers at once; beyond that 503.
// Only complete requests reach `serve`.
class WebGate
{
public:
	struct Limits
	{
		RequestLimits request;
		int idleSeconds = 5;
		int requestSeconds = 5;
		size_t waitingPerClient = 32;
		size_t waitingInAll = 256;
		size_t servedPerClient = 24;
		size_t servedInAll = 48;
	};

	// A connection and the one whole request read from it.
	struct Request
	{
		int fd = -1;
		std::string peerIp, localIp;
		int peerPort = 0, localPort = 0;
		std::string bytes;  // this request, head and body
		std::string rest;   // what the client sent after it (pipelining)
		int served = 0;     // requests answered on this connection before
	};

	WebGate();
	~WebGate();  // stops

	// Called on the gate's thread for each complete request; it owns the
	// request's fd from then on and must hand it back with `giveBack` or
	// `done`. It must not block: queue the work.
	std::function<void(Request)> serve;
	// Where refusals and evictions are told.
	std::function<void(const std::string &)> log;

	// Binds HOST:PORT (0: any free port) and starts the thread; false with
	// the reason.
	bool start(const std::string &host, int port, const Limits &limits, std::string *error);
	// Ends the thread and closes every waiting connection; the requests
	// with the handlers are theirs to finish.
	void stop();
	int port() const;

	// Any thread: the answer has been sent and the connection stays open
	// for the client's next request (keep-alive).
	void giveBack(Request request);
	// Any thread: the request is finished; closes its connection.
	void done(const Request &request);

private:
	struct Impl;
	std::unique_ptr<Impl> impl_;
};

#endif
