#ifndef STBHOST_WEB_ACCESS_H
#define STBHOST_WEB_ACCESS_H

#include <stddef.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Who may ask the web server for what, and how much a client may hold:
// the rules only, with no socket and no HTTP library in sight, so that a
// table of cases can test each of them.

// How much of a request the server takes from a client before any route,
// token check included, sees it.
struct RequestLimits
{
	size_t requestLine = 4096;  // the method and address: else 414
	size_t head = 8192;         // request line and header lines together: else 431
	size_t headerLines = 64;    // else 431
	size_t body = 4096;         // Content-Length: else 413
};

// What a request's head says, as far as the rules need it. The library has
// parsed it; a client that sends more than its memory allows never gets
// this far.
struct RequestFacts
{
	std::string method, target;  // target: the address as sent, query included
	size_t headerLines = 0, headerBytes = 0;
	bool hasLength = false;
	std::string contentLength;   // as sent (the first one), when hasLength
	size_t lengthHeaders = 0;    // how many Content-Length lines came
	bool chunked = false;        // any Transfer-Encoding
	std::string host, origin, referer, fetchSite, token;  // token: ?token= or X-Token
	std::string localIp;         // the address the connection came in on
	int localPort = 0;
};

// A refusal: the status to answer with and why (for the client and the
// log); status 0 lets the request go on.
struct Verdict
{
	int status = 0;
	std::string message;
	explicit operator bool() const { return status != 0; }
};

// The request's size and framing, before anything else: 414, 431, 413 (a
// Content-Length beyond the limit, or one that does not fit in 64 bits),
// 411 (a chunked body), 400 (a Content-Length that is not a number, or
// more than one Content-Length, even equal ones).
Verdict checkShape(const RequestFacts &request, const RequestLimits &limits);

// The Host header, the origin and the token: 403 unless the request names
// this server (its address and port, or localhost on loopback), comes from
// no other site's page (by its Origin, or without one by its Referer, or by
// Sec-Fetch-Site) and carries the token. `addresses`, where given, are the
// only ones the page answers on (page_addresses.h).
Verdict checkAccess(const RequestFacts &request, const std::string &token,
                    const std::vector<std::string> &addresses = {});

// Whether a Host header names the server at localIp:localPort, and, where
// `addresses` are given, localIp is one of them: a socket bound to every
// address also takes 127.0.0.2, which the PC is not known by. An IPv4
// address mapped into IPv6 (a dual-stack bind) reads as the IPv4 one.
bool namesThisServer(const std::string &hostHeader, const std::string &localIp, int localPort,
                     const std::vector<std::string> &addresses = {});

// In constant time, so the answer's timing tells nothing of the token.
bool sameToken(const std::string &given, const std::string &token);

// The open connections and what each is doing, so that idle or slow
// clients never lock out a request that arrives whole:
//   - at most `waitingPerClient` connections of one address, and
//     `waitingInAll` in all, may wait for a request; a newcomer beyond that
//     closes the oldest waiting one of that address (else the oldest of
//     all);
//   - a request begun but not whole within `requestSeconds` is answered
//     408 and closed;
//   - at most `servedPerClient` requests of one address, `servedInAll` in
//     all, are with the routes at once (live streams included); beyond
//     that 503.
// The library's own limits (connections in all and per address, memory
// and idle time per connection) bound what this table never sees.
// Any thread; one mutex, a leaf.
class ConnectionTable
{
public:
	using Clock = std::chrono::steady_clock;
	struct Limits
	{
		size_t waitingPerClient = 32;
		size_t waitingInAll = 256;
		size_t servedPerClient = 24;
		size_t servedInAll = 48;
		int requestSeconds = 4;  // within the idle time, which closes the connection silently
	};

	explicit ConnectionTable(const Limits &limits) : limits_(limits) {}

	// Whatever this table closes it closes through `act`, under its mutex,
	// so that a socket it names is still the connection's: the library
	// tells `closed` (which waits for that mutex) before it closes one.
	using Act = std::function<void(int socket, const std::string &peer)>;

	// A new connection (`id` unique while it is open, `socket` its
	// descriptor); `close` is given the waiting connections to close to
	// make room.
	void opened(const void *id, int socket, const std::string &peerIp, Clock::time_point now, const Act &close);
	// Its request line has come.
	void began(const void *id, Clock::time_point now);
	// Its request is whole and goes to the routes: false (answer 503) when
	// its address or all together have too many there already.
	bool serve(const void *id);
	// The request's answer is done; the connection waits for the next one.
	void answered(const void *id, Clock::time_point now);
	void closed(const void *id);

	// Gives `late` the requests begun more than `requestSeconds` ago and
	// still not whole; each is named once, and then counts as closing.
	void overdue(Clock::time_point now, const Act &late);

	size_t count() const;

private:
	enum class State { Waiting, Begun, Served, Closing };
	struct Entry
	{
		int socket;
		std::string peer;
		State state;
		Clock::time_point since;
	};
	Limits limits_;
	mutable std::mutex mutex_;
	std::map<const void *, Entry> entries_;

	bool isWaiting(const Entry &e) const { return e.state == State::Waiting || e.state == State::Begun; }
};

#endif
