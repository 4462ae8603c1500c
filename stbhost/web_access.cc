/*
 * Judges web requests and tracks connections. checkShape rules on a request's size and framing,
 * and checkAccess on its Host, origin and token, through namesThisServer and sameToken; each
 * returns the first refusal it finds. ConnectionTable moves each connection from Waiting to Begun
 * (began), Served (serve) and back to Waiting (answered), or to Closing when it is evicted or
 * overdue. All of its state sits in one map under one mutex, and an entry leaves that map only
 * through closed().
 */
#include "web_access.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <strings.h>

namespace
{
Verdict refuse(int status, const std::string &message)
{
	Verdict v;
	v.status = status;
	v.message = message;
	return v;
}

// Part of a client's input fit for a message: short and printable.
std::string shown(const std::string &s)
{
	std::string out;
	// Bytes below 0x20 and DEL become '?'; a 70-byte input shows as its first 60 bytes followed by
	// "...".
	for (char c : s.substr(0, 60))
		out += (unsigned char)c < 0x20 || c == 0x7f ? '?' : c;
	return s.size() > 60 ? out + "..." : out;
}

// Whether a Referer is empty or names a page of this server: the page's
// own address, up to its path, query or fragment. A browser that sends
// no Origin (an older one, a form's POST) still sends this.
bool fromThisServer(const std::string &referer, const std::string &host)
{
	if (referer.empty())
		return true;
	std::string self = "http://" + host;
	return referer.compare(0, self.size(), self) == 0 &&
	       (referer.size() == self.size() || std::string("/?#").find(referer[self.size()]) != std::string::npos);
}

std::string canonicalAddress(std::string ip)
{
	unsigned char bytes[16];
	char text[INET6_ADDRSTRLEN];
	// Rewriting IPv6 text through inet_pton/inet_ntop makes different spellings of one address
	// compare equal; IPv4 text fails inet_pton here and is kept as it is.
	if (inet_pton(AF_INET6, ip.c_str(), bytes) == 1 && inet_ntop(AF_INET6, bytes, text, sizeof text))
		ip = text;
	if (ip.compare(0, 7, "::ffff:") == 0 && ip.find('.') != std::string::npos)
		ip = ip.substr(7);
	return ip;
}
}

Verdict checkShape(const RequestFacts &r, const RequestLimits &limits)
{
	// The method, one space and the target; the HTTP version is not counted.
	if (r.method.size() + 1 + r.target.size() > limits.requestLine)
		return refuse(414, "the request line is too long (at most " + std::to_string(limits.requestLine) + " bytes)");
	if (r.headerLines > limits.headerLines)
		return refuse(431, "too many header lines (at most " + std::to_string(limits.headerLines) + ")");
	if (r.method.size() + r.target.size() + r.headerBytes > limits.head)
		return refuse(431, "the request's header is too large (at most " + std::to_string(limits.head) + " bytes)");
	if (r.chunked)
		return refuse(411, "the body needs a Content-Length");
	// Where two disagree, a proxy before us may have framed the body by
	// the other one; equal ones come from no honest client either, and a
	// single rule is simpler to hold than a comparison.
	if (r.lengthHeaders > 1)
		return refuse(400, "more than one Content-Length");
	if (r.hasLength)
	{
		// Digits only: no sign, no spaces inside, and never a number that
		// wraps around.
		const std::string &v = r.contentLength;
		if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
			return refuse(400, "the Content-Length is not a number");
		// At most 9 digits are parsed, so strtoul cannot overflow; "0004096" reads as 4096, while
		// "10000000000" counts as limit + 1 and gets 413.
		size_t length = v.size() > 9 ? limits.body + 1 : (size_t)strtoul(v.c_str(), 0, 10);
		if (length > limits.body)
			return refuse(413, "the body is too large (at most " + std::to_string(limits.body) + " bytes)");
	}
	return Verdict();
}

Verdict checkAccess(const RequestFacts &r, const std::string &token, const std::vector<std::string> &addresses)
{
	if (!namesThisServer(r.host, r.localIp, r.localPort, addresses))
		return refuse(403, "refused: the request is addressed to another host (" + shown(r.host) + ")");
	if ((!r.origin.empty() && r.origin != "http://" + r.host) || (r.origin.empty() && !fromThisServer(r.referer, r.host)) ||
	    r.fetchSite == "cross-site" || r.fetchSite == "same-site")
		return refuse(403, "refused: the request comes from another site's page");
	if (!sameToken(r.token, token))
		return refuse(403, r.token.empty() ? "refused: the token is missing; open the address stbhost printed"
		                                   : "refused: wrong token");
	return Verdict();
}

bool namesThisServer(const std::string &hostHeader, const std::string &localIp, int localPort,
                     const std::vector<std::string> &addresses)
{
	std::string name, port;
	// "[::1]:8080" gives name "::1" and port "8080"; any text after ']' that does not start with
	// ':' refuses.
	if (!hostHeader.empty() && hostHeader[0] == '[')
	{
		size_t close = hostHeader.find(']');
		if (close == std::string::npos)
			return false;
		name = hostHeader.substr(1, close - 1);
		std::string after = hostHeader.substr(close + 1);
		if (!after.empty() && after[0] != ':')
			return false;
		port = after.empty() ? "" : after.substr(1);
	}
	else
	{
		size_t colon = hostHeader.rfind(':');
		name = hostHeader.substr(0, colon);
		port = colon == std::string::npos ? "" : hostHeader.substr(colon + 1);
	}
	// The port must be at most 5 digits; an empty port means 80.
	if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
	    (port.empty() ? 80 : atoi(port.c_str())) != localPort)
		return false;
	std::string local = canonicalAddress(localIp);
	// An empty list accepts any local address.
	bool known = addresses.empty();
	for (const std::string &a : addresses)
		known = known || canonicalAddress(a) == local;
	if (!known)
		return false;
	if (strcasecmp(name.c_str(), "localhost") == 0)
		return local.compare(0, 4, "127.") == 0 || local == "::1";
	// Apart from localhost, the Host name must be the very address the connection came in on, in
	// canonical form.
	return !name.empty() && canonicalAddress(name) == local;
}

bool sameToken(const std::string &given, const std::string &token)
{
	// Equal lengths are compared by OR-ing the XOR of every byte pair, with no early exit.
	if (given.size() != token.size())
		return false;
	unsigned char diff = 0;
	for (size_t i = 0; i < token.size(); ++i)
		diff |= (unsigned char)(given[i] ^ token[i]);
	return diff == 0;
}

void ConnectionTable::opened(const void *id, int socket, const std::string &peerIp, Clock::time_point now,
                             const Act &close)
{
	std::lock_guard<std::mutex> lock(mutex_);
	// Marks the chosen entry Closing, so it is neither counted nor picked again; it stays in the
	// map until closed() erases it.
	auto evictOldest = [&](bool sameClient) {
		auto oldest = entries_.end();
		for (auto it = entries_.begin(); it != entries_.end(); ++it)
			if (isWaiting(it->second) && (!sameClient || it->second.peer == peerIp) &&
			    (oldest == entries_.end() || it->second.since < oldest->second.since))
				oldest = it;
		if (oldest == entries_.end())
			return;
		oldest->second.state = State::Closing;
		close(oldest->second.socket, oldest->second.peer);
	};
	// Only Waiting and Begun entries count here; Served and Closing ones do not.
	size_t mine = 0, all = 0;
	for (auto &e : entries_)
		if (isWaiting(e.second))
		{
			++all;
			mine += e.second.peer == peerIp;
		}
	// The per-client limit is checked first: a peer already holding 32 loses its own oldest, even
	// when the total is also full. Each newcomer evicts at most one.
	if (mine >= limits_.waitingPerClient)
		evictOldest(true);
	else if (all >= limits_.waitingInAll)
		evictOldest(false);
	entries_[id] = Entry{socket, peerIp, State::Waiting, now};
}

void ConnectionTable::began(const void *id, Clock::time_point now)
{
	std::lock_guard<std::mutex> lock(mutex_);
	auto it = entries_.find(id);
	// began() acts only on a Waiting entry; resetting `since` makes overdue() time the request
	// from its request line.
	if (it != entries_.end() && it->second.state == State::Waiting)
	{
		it->second.state = State::Begun;
		it->second.since = now;
	}
}

bool ConnectionTable::serve(const void *id)
{
	std::lock_guard<std::mutex> lock(mutex_);
	auto it = entries_.find(id);
	if (it == entries_.end())
		return false;
	size_t mine = 0, all = 0;
	for (auto &e : entries_)
		if (e.second.state == State::Served)
		{
			++all;
			mine += e.second.peer == it->second.peer;
		}
	// With servedPerClient 24 and 24 of this peer's requests served, the 25th is refused and its
	// state stays as it was.
	if (mine >= limits_.servedPerClient || all >= limits_.servedInAll)
		return false;
	it->second.state = State::Served;
	return true;
}

void ConnectionTable::answered(const void *id, Clock::time_point now)
{
	std::lock_guard<std::mutex> lock(mutex_);
	auto it = entries_.find(id);
	if (it != entries_.end() && it->second.state != State::Closing)
	{
		// This frees a served slot and restarts `since`, so eviction treats the connection as the
		// newest waiting one.
		it->second.state = State::Waiting;
		it->second.since = now;
	}
}

void ConnectionTable::closed(const void *id)
{
	std::lock_guard<std::mutex> lock(mutex_);
	entries_.erase(id);
}

void ConnectionTable::overdue(Clock::time_point now, const Act &late)
{
	std::lock_guard<std::mutex> lock(mutex_);
	for (auto &e : entries_)
		if (e.second.state == State::Begun && now - e.second.since >= std::chrono::seconds(limits_.requestSeconds))
		{
			e.second.state = State::Closing;
			late(e.second.socket, e.second.peer);
		}
}

size_t ConnectionTable::count() const
{
	std::lock_guard<std::mutex> lock(mutex_);
	// Closing entries stay in this count until closed() erases them.
	return entries_.size();
}
