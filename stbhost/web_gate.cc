/*
 * One thread polls the listening socket, an eventfd and every connection still waiting for a whole
 * request, and reads into each connection's buffer until checkRequest calls it complete or
 * refused. A complete request leaves the waiting list, takes a handler slot counted under the
 * mutex, and goes to serve. Handler threads hand keep-alive connections back through giveBack,
 * which queues them in returned and writes the eventfd, so that the poll thread adds them again
 * and examines their pipelined bytes. A refused connection stays in the list half-closed for a
 * second of draining, and waitingBy changes only through add and remove.
 */
#include "web_gate.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Only the gate's own refusals use this; any status not listed here gets "Error".
const char *reason(int status)
{
	switch (status)
	{
	case 400: return "Bad Request";
	case 408: return "Request Timeout";
	case 411: return "Length Required";
	case 413: return "Payload Too Large";
	case 414: return "URI Too Long";
	case 431: return "Request Header Fields Too Large";
	case 503: return "Service Unavailable";
	default: return "Error";
	}
}

// Writes the numeric address and the host-order port; for a family other than IPv4 or IPv6 the
// address becomes empty and the port is left as it was.
void addressOf(const sockaddr_storage &a, std::string *ip, int *port)
{
	char text[INET6_ADDRSTRLEN] = "";
	if (a.ss_family == AF_INET)
	{
		auto *in = (const sockaddr_in *)&a;
		inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
		*port = ntohs(in->sin_port);
	}
	else if (a.ss_family == AF_INET6)
	{
		auto *in6 = (const sockaddr_in6 *)&a;
		inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
		*port = ntohs(in6->sin6_port);
	}
	*ip = text;
}
}

struct WebGate::Impl
{
	WebGate &owner;
	Limits limits;
	// -1 while not open; port is read back after bind, so that a requested port 0 reports the one
	// the kernel chose.
	int listenFd = -1, wakeFd = -1, port = -1;
	std::thread thread;
	// Set by stop before it wakes the thread; run checks it after each poll.
	std::atomic<bool> stopping{false};

	// A connection waiting for its request, or being closed gently after a
	// refusal (its answer sent, what the client still sends thrown away, so
	// that the answer is read before the connection is reset).
	struct Waiting
	{
		Request request;
		std::string buffer;
		// since is when the entry joined or was refused; begun is when the first bytes of its
		// current request arrived.
		Clock::time_point since, begun;
		// hasBegun switches the deadline from idleSeconds to requestSeconds; closing marks a
		// refused connection whose further input is read and dropped.
		bool hasBegun = false, closing = false;
	};
	// A list, because its iterators stay valid while other elements are erased: run keeps them in
	// polled while readFrom removes entries.
	std::list<Waiting> waiting;  // oldest first
	// Waiting connections per peer address; an address is erased when its count reaches zero.
	std::map<std::string, size_t> waitingBy;

	std::mutex mutex;  // guards the three below; taken by the handlers' threads
	// Keep-alive connections given back by handler threads, for the gate thread to take in at its
	// next wake.
	std::vector<Request> returned;
	std::map<std::string, size_t> servedBy;
	size_t served = 0;

	// The log is told at most a few refusals a second, then how many more.
	Clock::time_point logSecond;
	// Lines logged in the current second, and lines held back since.
	int loggedThisSecond = 0, notLogged = 0;

	explicit Impl(WebGate &o) : owner(o) {}

	// Example: 8 refusals within one second log 5 lines; the next note after that second first
	// logs "... and 3 more".
	void note(const std::string &line)
	{
		Clock::time_point now = Clock::now();
		if (now - logSecond >= std::chrono::seconds(1))
		{
			if (notLogged > 0 && owner.log)
				owner.log("... and " + std::to_string(notLogged) + " more refused or closed connections");
			logSecond = now;
			loggedThisSecond = notLogged = 0;
		}
		if (++loggedThisSecond <= 5)
		{
			if (owner.log)
				owner.log(line);
		}
		else
			++notLogged;
	}

	void wake()
	{
		// The eventfd counter only grows; any nonzero value makes poll in run return, and run
		// reads it back to zero.
		uint64_t one = 1;
		if (write(wakeFd, &one, sizeof one) < 0)
		{
			// The counter is full only if the gate is already due to wake.
		}
	}

	std::list<Waiting>::iterator add(Request request, Clock::time_point now)
	{
		Waiting w;
		w.request = std::move(request);
		// The bytes pipelined after the previous request, or nothing for a new connection, become
		// the buffer the next request is parsed from.
		w.buffer = std::move(w.request.rest);
		w.request.rest.clear();
		w.since = now;
		++waitingBy[w.request.peerIp];
		waiting.push_back(std::move(w));
		return std::prev(waiting.end());
	}

	// closeFd is false when the fd passes to a handler; returns the element after the removed one.
	std::list<Waiting>::iterator remove(std::list<Waiting>::iterator it, bool closeFd)
	{
		if (--waitingBy[it->request.peerIp] == 0)
			waitingBy.erase(it->request.peerIp);
		if (closeFd)
			close(it->request.fd);
		return waiting.erase(it);
	}

	// Answers with an error and closes gently.
	void refuse(Waiting &w, int status, const std::string &message, Clock::time_point now)
	{
		std::string body = message + "\n";
		// Content-Length and Connection: close tell the client where the body ends.
		std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
		                       "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
		                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
		// A short answer fits the socket's buffer; a client that reads
		// nothing loses it.
		if (send(w.request.fd, response.data(), response.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
		{
		}
		// The write side is half-closed after the answer while reads go on, so the client's late
		// bytes are drained rather than met by a reset.
		shutdown(w.request.fd, SHUT_WR);
		w.closing = true;
		w.buffer.clear();
		// Restarts the clock for the one-second drain in expire.
		w.since = now;
		note("refused " + std::to_string(status) + " to " + w.request.peerIp + ": " + message);
	}

	// Checks and reserves a handler slot in one step under the mutex, so the gate thread and
	// giveBack or done on handler threads count alike; each false return is matched by one
	// giveBack or done. Example: with servedPerClient 24, an address's 25th request while 24 are
	// with handlers gets 503.
	bool overServed(const std::string &ip)
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (served >= limits.servedInAll || servedBy[ip] >= limits.servedPerClient)
			return true;
		++served;
		++servedBy[ip];
		return false;
	}

	// Looks at what a waiting connection has sent; hands a whole request on.
	std::list<Waiting>::iterator examine(std::list<Waiting>::iterator it, Clock::time_point now)
	{
		Waiting &w = *it;
		// A new connection, or a returned one with nothing pipelined, waits on the idle deadline.
		if (w.buffer.empty())
			return std::next(it);
		RequestCheck check = checkRequest(w.buffer, limits.request);
		if (check.state == RequestCheck::Incomplete)
		{
			// begun is set only at the first incomplete look, so requestSeconds counts from the
			// request's first bytes, not from each later read.
			if (!w.hasBegun)
			{
				w.hasBegun = true;
				w.begun = now;
			}
			return std::next(it);
		}
		if (check.state == RequestCheck::Refused)
		{
			refuse(w, check.status, check.message, now);
			return std::next(it);
		}
		// The served limits are checked only once a request is whole.
		if (overServed(w.request.peerIp))
		{
			refuse(w, 503, "the host is busy with other requests; try again", now);
			return std::next(it);
		}
		Request request = w.request;
		// Example: a 300-byte buffer with a 120-byte request gives bytes of 120 and rest of 180,
		// which becomes the buffer when the connection comes back.
		request.bytes = w.buffer.substr(0, check.length);
		request.rest = w.buffer.substr(check.length);
		it = remove(it, false);  // uses the address: the request is copied, not moved, above
		// With no serve set, done releases the slot just taken and closes the connection.
		if (owner.serve)
			owner.serve(std::move(request));
		else
			owner.done(request);
		return it;
	}

	std::list<Waiting>::iterator readFrom(std::list<Waiting>::iterator it, Clock::time_point now)
	{
		Waiting &w = *it;
		char chunk[16384];
		// One recv of at most 16 KiB per wake; anything more leaves the socket readable, so the
		// next poll returns at once.
		ssize_t n = recv(w.request.fd, chunk, sizeof chunk, 0);
		// 0 is the peer's close; that, or a real error, drops the connection without an answer.
		if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
			return remove(it, true);
		// A closing connection's bytes are read only to be thrown away.
		if (n < 0 || w.closing)
			return std::next(it);
		w.buffer.append(chunk, (size_t)n);
		return examine(it, now);
	}

	void accepted(int fd, Clock::time_point now)
	{
		Request request;
		request.fd = fd;
		sockaddr_storage a{};
		socklen_t len = sizeof a;
		if (getpeername(fd, (sockaddr *)&a, &len) == 0)
			addressOf(a, &request.peerIp, &request.peerPort);
		len = sizeof a;
		if (getsockname(fd, (sockaddr *)&a, &len) == 0)
			addressOf(a, &request.localIp, &request.localPort);
		int one = 1;
		// Turning off Nagle's delay lets short answers leave at once.
		setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

		// Room for the newcomer: the oldest waiting connection of its
		// address, else the oldest of all, makes way.
		auto byClient = waitingBy.find(request.peerIp);
		// Example: with waitingPerClient 32, an address's 33rd waiting connection evicts that
		// address's oldest one; otherwise, once 256 wait in all, the oldest of all goes.
		if (byClient != waitingBy.end() && byClient->second >= limits.waitingPerClient)
		{
			for (auto it = waiting.begin(); it != waiting.end(); ++it)
				if (it->request.peerIp == request.peerIp)
				{
					evict(it, now);
					break;
				}
		}
		else if (waiting.size() >= limits.waitingInAll)
			evict(waiting.begin(), now);
		add(std::move(request), now);
	}

	void evict(std::list<Waiting>::iterator it, Clock::time_point now)
	{
		// Only a connection that began a request and was not already refused gets 408; idle and
		// draining ones are closed silently.
		if (it->hasBegun && !it->closing)
		{
			std::string response = "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
			if (send(it->request.fd, response.data(), response.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
			{
			}
		}
		note("closed a waiting connection of " + it->request.peerIp + " to make room for a new one");
		(void)now;
		remove(it, true);
	}

	void expire(Clock::time_point now)
	{
		for (auto it = waiting.begin(); it != waiting.end();)
		{
			Waiting &w = *it;
			if (w.closing)
			{
				// A refused connection drains for one second, then closes.
				it = now - w.since >= std::chrono::seconds(1) ? remove(it, true) : std::next(it);
			}
			else if (w.hasBegun && now - w.begun >= std::chrono::seconds(limits.requestSeconds))
			{
				// refuse leaves the entry in the list as closing, so it is removed a second later.
				refuse(w, 408, "the request came too slowly", now);
				++it;
			}
			else if (!w.hasBegun && now - w.since >= std::chrono::seconds(limits.idleSeconds))
				it = remove(it, true);  // an idle keep-alive ends without a word
			else
				++it;
		}
	}

	int nextDeadlineMs(Clock::time_point now)
	{
		Clock::time_point next = now + std::chrono::seconds(1);
		for (const Waiting &w : waiting)
		{
			Clock::time_point due = w.closing ? w.since + std::chrono::seconds(1)
			                      : w.hasBegun ? w.begun + std::chrono::seconds(limits.requestSeconds)
			                                   : w.since + std::chrono::seconds(limits.idleSeconds);
			if (due < next)
				next = due;
		}
		// The deadline is at most a second away; +1 ms covers truncation to milliseconds. Example:
		// a deadline 2.4 ms ahead gives 2 + 1 = 3 ms, so poll wakes after it, not just before; a
		// past deadline gives 0.
		auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
		return ms < 0 ? 0 : (int)ms;
	}

	void run()
	{
		bool acceptPaused = false;
		Clock::time_point acceptAgain;
		while (!stopping)
		{
			// The poll set is rebuilt each round because the list changes.
			std::vector<pollfd> fds;
			std::vector<std::list<Waiting>::iterator> polled;
			Clock::time_point now = Clock::now();
			if (acceptPaused && now >= acceptAgain)
				acceptPaused = false;
			// An fd of -1 makes poll ignore the listening socket while accepting is paused; slot 0
			// is it, slot 1 the eventfd, slot i + 2 polled[i].
			fds.push_back({acceptPaused ? -1 : listenFd, POLLIN, 0});
			fds.push_back({wakeFd, POLLIN, 0});
			for (auto it = waiting.begin(); it != waiting.end(); ++it)
			{
				fds.push_back({it->request.fd, POLLIN, 0});
				polled.push_back(it);
			}
			int timeout = nextDeadlineMs(now);
			if (acceptPaused)
				timeout = std::min(timeout, 100);
			// A poll failure other than EINTR ends the thread.
			if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
				break;
			if (stopping)
				break;
			now = Clock::now();
			// Reads first: accepting may close waiting connections.
			for (size_t i = 0; i < polled.size(); ++i)
				if (fds[i + 2].revents)
					readFrom(polled[i], now);
			if (fds[1].revents & POLLIN)
			{
				uint64_t count;
				// Reading the eventfd resets its counter; the swap keeps the mutex held only
				// briefly.
				if (read(wakeFd, &count, sizeof count) < 0)
				{
				}
				std::vector<Request> back;
				{
					std::lock_guard<std::mutex> lock(mutex);
					back.swap(returned);
				}
				// Each returned connection is examined at once, because a request already in rest
				// would otherwise wait for new bytes that may never come.
				for (Request &request : back)
					examine(add(std::move(request), now), now);
			}
			if (fds[0].revents & POLLIN)
			{
				// At most 64 accepts a round, so the waiting connections are still polled during a
				// burst; EAGAIN ends the batch.
				for (int i = 0; i < 64; ++i)
				{
					int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
					if (fd >= 0)
					{
						accepted(fd, now);
						continue;
					}
					if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
					{
						// Out of descriptors: the connections wait in the
						// kernel's queue until some are closed.
						note("cannot take more connections now: " + std::string(strerror(errno)));
						acceptPaused = true;
						acceptAgain = now + std::chrono::milliseconds(100);
					}
					break;
				}
			}
			expire(now);
		}
	}
};

WebGate::WebGate() : impl_(new Impl(*this))
{
}

WebGate::~WebGate()
{
	stop();
}

bool WebGate::start(const std::string &host, int port, const Limits &limits, std::string *error)
{
	impl_->limits = limits;
	addrinfo hints{}, *found = nullptr;
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
	int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
	if (rc != 0)
	{
		*error = "cannot serve on " + host + ": " + gai_strerror(rc);
		return false;
	}
	int fd = -1;
	for (addrinfo *a = found; a && fd < 0; a = a->ai_next)
	{
		// Each address getaddrinfo returns is tried until one binds and listens.
		fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
		if (fd < 0)
			continue;
		int one = 1;
		// SO_REUSEADDR lets a restart bind a port whose old connections are still in TIME_WAIT.
		setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
		if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 128) != 0)
		{
			close(fd);
			fd = -1;
		}
	}
	freeaddrinfo(found);
	if (fd < 0)
	{
		*error = "cannot serve on " + host + ":" + std::to_string(port) +
		         " (is the address this machine's, and the port free?)";
		return false;
	}
	sockaddr_storage bound{};
	socklen_t len = sizeof bound;
	std::string ip;
	getsockname(fd, (sockaddr *)&bound, &len);
	addressOf(bound, &ip, &impl_->port);
	// Non-blocking, so wake's write and run's read never block.
	impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (impl_->wakeFd < 0)
	{
		close(fd);
		*error = std::string("cannot make the web server's wake-up: ") + strerror(errno);
		return false;
	}
	impl_->listenFd = fd;
	impl_->stopping = false;
	// The thread starts only after every descriptor it uses is set.
	impl_->thread = std::thread([this] { impl_->run(); });
	return true;
}

void WebGate::stop()
{
	// Makes stop a no-op before start and when repeated; after the join only this thread touches
	// waiting, and given-back connections are closed too.
	if (!impl_->thread.joinable())
		return;
	impl_->stopping = true;
	impl_->wake();
	impl_->thread.join();
	while (!impl_->waiting.empty())
		impl_->remove(impl_->waiting.begin(), true);
	std::vector<Request> back;
	{
		std::lock_guard<std::mutex> lock(impl_->mutex);
		back.swap(impl_->returned);
	}
	for (Request &request : back)
		close(request.fd);
	close(impl_->listenFd);
	close(impl_->wakeFd);
	impl_->listenFd = impl_->wakeFd = -1;
}

int WebGate::port() const
{
	return impl_->port;
}

void WebGate::giveBack(Request request)
{
	std::lock_guard<std::mutex> lock(impl_->mutex);
	--impl_->served;
	if (--impl_->servedBy[request.peerIp] == 0)
		impl_->servedBy.erase(request.peerIp);
	// Once stopping, the gate thread may already have emptied returned, so the connection is
	// closed here instead.
	if (impl_->stopping)
	{
		close(request.fd);
		return;
	}
	// Counts the answered request on the connection before it waits for the next one.
	++request.served;
	impl_->returned.push_back(std::move(request));
	impl_->wake();
}

void WebGate::done(const Request &request)
{
	{
		std::lock_guard<std::mutex> lock(impl_->mutex);
		--impl_->served;
		if (--impl_->servedBy[request.peerIp] == 0)
			impl_->servedBy.erase(request.peerIp);
	}
	// Closed outside the lock; the slot is already released.
	close(request.fd);
}
