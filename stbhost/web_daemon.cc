#include "web_daemon.h"

#include "listening_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <microhttpd.h>

#include "repeated_lines.h"

namespace
{
using Clock = std::chrono::steady_clock;

std::string shown(const std::string &s)
{
	std::string out;
	for (char c : s.substr(0, 60))
		out += (unsigned char)c < 0x20 || c == 0x7f ? '?' : c;
	return s.size() > 60 ? out + "..." : out;
}

void addressOf(const sockaddr *a, std::string *ip, int *port)
{
	char text[INET6_ADDRSTRLEN] = "";
	*port = 0;
	if (a && a->sa_family == AF_INET)
	{
		auto *in = (const sockaddr_in *)a;
		inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
		*port = ntohs(in->sin_port);
	}
	else if (a && a->sa_family == AF_INET6)
	{
		auto *in6 = (const sockaddr_in6 *)a;
		inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
		*port = ntohs(in6->sin6_port);
	}
	*ip = text;
}

// What the library keeps for us beside each connection.
struct Connection
{
	int socket = -1;
	std::string peerIp, localIp;
	int localPort = 0;
};

// One request from its request line to its answer.
struct Exchange
{
	std::string target;  // as sent, query included
	bool headRead = false, answered = false;
	Verdict access;  // the Host, origin and token rules' answer
	std::string body;
};
}

// A live body on its way to one page: a thread of its own asks the body
// for its pieces; the library's thread sends them and, with nothing to
// send, suspends the connection until the next piece resumes it. The
// suspension and the resumption both happen under `mutex`, so the library
// never sees a resume before its suspend.
struct LiveSend
{
	std::shared_ptr<LiveBody> body;
	MHD_Connection *connection;
	std::mutex mutex;
	std::condition_variable sent;
	std::string pending;
	size_t at = 0;
	bool suspended = false, ended = false, gone = false, finished = false;
	const std::atomic<bool> *stopping = nullptr;  // the server's: no suspension once it stops
	std::thread thread;

	void wakeLocked()
	{
		if (suspended)
		{
			suspended = false;
			MHD_resume_connection(connection);
		}
	}

	void run(const std::atomic<bool> &stopping)
	{
		for (;;)
		{
			{
				std::unique_lock<std::mutex> lock(mutex);
				sent.wait(lock, [&] { return at == pending.size() || gone || stopping; });
				if (gone || stopping)
					break;
			}
			std::string piece;
			bool more = body->next(&piece);
			std::unique_lock<std::mutex> lock(mutex);
			if (gone || stopping || !more)
				break;
			if (piece.empty())
				continue;
			pending = std::move(piece);
			at = 0;
			wakeLocked();
		}
		body->left();
		std::lock_guard<std::mutex> lock(mutex);
		ended = finished = true;
		wakeLocked();
	}

	// The library's thread.
	ssize_t read(char *buf, size_t max)
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (at < pending.size())
		{
			size_t n = std::min(max, pending.size() - at);
			memcpy(buf, pending.data() + at, n);
			at += n;
			if (at == pending.size())
			{
				pending.clear();
				at = 0;
				sent.notify_one();
			}
			return (ssize_t)n;
		}
		if (ended || *stopping)
			return MHD_CONTENT_READER_END_OF_STREAM;
		if (!suspended)
		{
			suspended = true;
			MHD_suspend_connection(connection);
		}
		return 0;
	}

	void end(bool pageGone)
	{
		std::lock_guard<std::mutex> lock(mutex);
		ended = true;
		// A page's connection that has gone is no longer suspended.
		if (pageGone)
			gone = true;
		else
			wakeLocked();
		sent.notify_one();
	}
};

struct WebDaemon::Impl
{
	WebDaemon &owner;
	Settings settings;
	MHD_Daemon *daemon = nullptr;
	int port = -1;
	std::unique_ptr<ConnectionTable> table;
	std::atomic<bool> stopping{false};
	std::thread sweeper;
	std::mutex sweepMutex;
	std::condition_variable sweepWake;

	std::mutex liveMutex;
	std::list<std::shared_ptr<LiveSend>> live;

	// A client asking again and again (a wrong token, a refused request)
	// is told to the log once a window, then how many more like it came.
	RepeatedLines repeated;

	explicit Impl(WebDaemon &o) : owner(o) {}

	void write(const std::vector<std::string> &lines)
	{
		if (owner.log)
			for (const std::string &line : lines)
				owner.log(line);
	}

	void log(const std::string &line) { write(repeated.add(line, Clock::now())); }

	static void onConnection(void *cls, MHD_Connection *c, void **context, MHD_ConnectionNotificationCode code)
	{
		Impl &self = *(Impl *)cls;
		if (code == MHD_CONNECTION_NOTIFY_STARTED)
		{
			auto *conn = new Connection;
			*context = conn;
			const MHD_ConnectionInfo *fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
			const MHD_ConnectionInfo *peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
			conn->socket = fd ? fd->connect_fd : -1;
			int peerPort;
			addressOf(peer ? peer->client_addr : nullptr, &conn->peerIp, &peerPort);
			sockaddr_storage local{};
			socklen_t length = sizeof local;
			if (conn->socket >= 0 && getsockname(conn->socket, (sockaddr *)&local, &length) == 0)
				addressOf((sockaddr *)&local, &conn->localIp, &conn->localPort);
			self.table->opened(c, conn->socket, conn->peerIp, Clock::now(), [&](int socket, const std::string &peer) {
				shutdown(socket, SHUT_RDWR);
				self.log("closed a waiting connection of " + peer + " to make room for a new one");
			});
		}
		else
		{
			self.table->closed(c);
			delete (Connection *)*context;
			*context = nullptr;
		}
	}

	static void *onRequestLine(void *cls, const char *uri, MHD_Connection *c)
	{
		Impl &self = *(Impl *)cls;
		self.table->began(c, Clock::now());
		auto *exchange = new Exchange;
		exchange->target = uri ? uri : "";
		return exchange;
	}

	static void onCompleted(void *cls, MHD_Connection *c, void **context, MHD_RequestTerminationCode)
	{
		Impl &self = *(Impl *)cls;
		self.table->answered(c, Clock::now());
		delete (Exchange *)*context;
		*context = nullptr;
	}

	static MHD_Result countHeader(void *cls, MHD_ValueKind, const char *key, const char *value)
	{
		auto *facts = (RequestFacts *)cls;
		++facts->headerLines;
		facts->headerBytes += strlen(key) + (value ? strlen(value) : 0) + 4;
		// The library looks up only the first of several.
		if (strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0)
			++facts->lengthHeaders;
		return MHD_YES;
	}

	static MHD_Result onRequest(void *cls, MHD_Connection *c, const char *url, const char *method, const char *,
	                            const char *upload, size_t *uploadSize, void **context)
	{
		Impl &self = *(Impl *)cls;
		auto *exchange = (Exchange *)*context;
		const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
		auto *conn = info ? (Connection *)info->socket_context : nullptr;
		if (!exchange || !conn)
			return MHD_NO;
		if (exchange->answered)
		{
			*uploadSize = 0;  // the rest of a refused body is thrown away
			return MHD_YES;
		}
		auto header = [c](const char *name) {
			const char *v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
			return std::string(v ? v : "");
		};
		if (!exchange->headRead)
		{
			exchange->headRead = true;
			RequestFacts facts;
			facts.method = method;
			facts.target = exchange->target;
			MHD_get_connection_values(c, MHD_HEADER_KIND, countHeader, &facts);
			const char *length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
			facts.hasLength = length != nullptr;
			facts.contentLength = length ? length : "";
			facts.chunked = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
			facts.host = header("Host");
			facts.origin = header("Origin");
			facts.referer = header("Referer");
			facts.fetchSite = header("Sec-Fetch-Site");
			const char *token = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, "token");
			facts.token = token ? token : header("X-Token");
			facts.localIp = conn->localIp;
			facts.localPort = conn->localPort;
			if (Verdict v = checkShape(facts, self.settings.request))
			{
				self.log("refused " + std::to_string(v.status) + " to " + conn->peerIp + ": " + v.message);
				return self.send(c, exchange, WebAnswer::error(v.status, v.message), true);
			}
			// Who asks is answered once the request is whole: a body that
			// comes too slowly gets its 408 from anyone alike.
			exchange->access = checkAccess(facts, self.settings.token, self.settings.addresses);
			return MHD_YES;
		}
		if (*uploadSize > 0)
		{
			// The Content-Length was checked; a client that sends more than
			// it said ends its own request.
			if (exchange->body.size() + *uploadSize > self.settings.request.body)
				return MHD_NO;
			exchange->body.append(upload, *uploadSize);
			*uploadSize = 0;
			return MHD_YES;
		}
		if (exchange->access)
		{
			Verdict &v = exchange->access;
			self.log(std::string(method) + " " + shown(url) + " " + std::to_string(v.status) + ": " + v.message);
			return self.send(c, exchange, WebAnswer::error(v.status, v.message), true);
		}
		if (!self.table->serve(c))
		{
			self.log("refused 503 to " + conn->peerIp + ": too many requests at once");
			return self.send(c, exchange, WebAnswer::error(503, "too many requests at once; try again"), true);
		}
		WebRequest request;
		request.method = method;
		request.path = url;
		request.body = std::move(exchange->body);
		request.peerIp = conn->peerIp;
		request.header = header;
		WebAnswer answer = self.owner.handle ? self.owner.handle(request)
		                                     : WebAnswer::error(503, "the server is not ready");
		bool quiet = request.method == "GET" && answer.status == 200 && !answer.logged;
		if (!quiet)
		{
			std::string line = request.method + " " + shown(request.path) + " " + std::to_string(answer.status);
			if (!answer.logNote.empty())
				line += (answer.status >= 400 ? ": " : " ") + answer.logNote;
			self.log(line);
		}
		return self.send(c, exchange, std::move(answer), false, request.method == "HEAD");
	}

	MHD_Result send(MHD_Connection *c, Exchange *exchange, WebAnswer answer, bool close, bool head = false)
	{
		exchange->answered = true;
		MHD_Response *response;
		if (answer.live && head)
		{
			// The head of a live body: no length, no chunks. The library
			// would send a chunked answer's last chunk even to HEAD.
			response = MHD_create_response_from_callback(
				MHD_SIZE_UNKNOWN, 1024, [](void *, uint64_t, char *, size_t) { return MHD_CONTENT_READER_END_OF_STREAM; },
				nullptr, nullptr);
			if (response)
				MHD_set_response_options(response, MHD_RF_HTTP_VERSION_1_0_ONLY, MHD_RO_END);
		}
		else if (answer.live)
		{
			auto send = std::make_shared<LiveSend>();
			send->body = answer.live;
			send->connection = c;
			send->stopping = &stopping;
			response = MHD_create_response_from_callback(
				MHD_SIZE_UNKNOWN, 16 * 1024,
				[](void *cls, uint64_t, char *buf, size_t max) { return ((LiveSend *)cls)->read(buf, max); },
				send.get(), [](void *cls) { ((LiveSend *)cls)->end(true); });
			if (response)
				startLive(send);
		}
		else
			response = MHD_create_response_from_buffer(answer.body.size(), (void *)answer.body.data(),
			                                           MHD_RESPMEM_MUST_COPY);
		if (!response)
			return MHD_NO;
		if (answer.status != 204)
			MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.type.c_str());
		for (auto &h : answer.headers)
			MHD_add_response_header(response, h.first.c_str(), h.second.c_str());
		if (close)
			MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
		MHD_Result queued = MHD_queue_response(c, (unsigned)answer.status, response);
		MHD_destroy_response(response);
		return queued;
	}

	void startLive(const std::shared_ptr<LiveSend> &send)
	{
		std::lock_guard<std::mutex> lock(liveMutex);
		// Those whose page has gone are joined here, as the next one comes.
		for (auto it = live.begin(); it != live.end();)
		{
			bool done;
			{
				std::lock_guard<std::mutex> l((*it)->mutex);
				done = (*it)->finished && (*it)->gone;
			}
			if (done)
			{
				(*it)->thread.join();
				it = live.erase(it);
			}
			else
				++it;
		}
		live.push_back(send);
		LiveSend *raw = send.get();
		send->thread = std::thread([this, raw] { raw->run(stopping); });
	}

	void sweep()
	{
		static const char late[] = "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain; charset=utf-8\r\n"
		                           "Content-Length: 28\r\nConnection: close\r\n\r\nthe request came too slowly\n";
		std::unique_lock<std::mutex> lock(sweepMutex);
		while (!stopping)
		{
			sweepWake.wait_for(lock, std::chrono::milliseconds(250));
			// While a request is unfinished the library only reads from its
			// socket, so the answer written here mixes with nothing.
			table->overdue(Clock::now(), [&](int socket, const std::string &peer) {
				::send(socket, late, sizeof late - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
				shutdown(socket, SHUT_RDWR);
				log("refused 408 to " + peer + ": the request came too slowly");
			});
			// A flood's count comes when its window has passed, whether
			// or not another line follows.
			write(repeated.due(Clock::now()));
		}
	}
};

WebAnswer WebAnswer::error(int status, const std::string &message)
{
	WebAnswer a;
	a.status = status;
	a.body = message + "\n";
	a.logNote = message;
	return a;
}

WebDaemon::WebDaemon() : impl_(new Impl(*this))
{
}

WebDaemon::~WebDaemon()
{
	stop();
}

bool WebDaemon::start(const Settings &settings, std::string *error)
{
	Impl &d = *impl_;
	d.settings = settings;
	d.table.reset(new ConnectionTable(settings.connections));
	d.stopping = false;

	int listenFd = settings.socket >= 0 ? settings.socket : openListeningSocket(settings.host, settings.port, error);
	if (listenFd < 0)
		return false;
	sockaddr_storage bound{};
	socklen_t length = sizeof bound;
	getsockname(listenFd, (sockaddr *)&bound, &length);
	bool ipv6 = bound.ss_family == AF_INET6;
	std::string ip;
	addressOf((sockaddr *)&bound, &ip, &d.port);

	unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
	                 (ipv6 ? MHD_USE_IPv6 : 0);
	d.daemon = MHD_start_daemon(
		flags, 0, nullptr, nullptr, &Impl::onRequest, &d,
		MHD_OPTION_LISTEN_SOCKET, listenFd,
		MHD_OPTION_THREAD_POOL_SIZE, (unsigned)settings.threads,
		MHD_OPTION_CONNECTION_LIMIT, (unsigned)settings.connectionsInAll,
		MHD_OPTION_PER_IP_CONNECTION_LIMIT, (unsigned)settings.connectionsPerClient,
		MHD_OPTION_CONNECTION_MEMORY_LIMIT, (size_t)settings.memoryPerConnection,
		MHD_OPTION_CONNECTION_TIMEOUT, (unsigned)settings.idleSeconds,
		MHD_OPTION_NOTIFY_CONNECTION, &Impl::onConnection, &d,
		MHD_OPTION_URI_LOG_CALLBACK, &Impl::onRequestLine, &d,
		MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, &d,
		MHD_OPTION_END);
	if (!d.daemon)
	{
		close(listenFd);
		*error = "the HTTP library could not start serving on " + settings.host + ":" + std::to_string(d.port);
		return false;
	}
	d.sweeper = std::thread([&d] { d.sweep(); });
	return true;
}

void WebDaemon::stop()
{
	Impl &d = *impl_;
	if (!d.daemon)
		return;
	d.stopping = true;
	d.sweepWake.notify_all();
	if (d.sweeper.joinable())
		d.sweeper.join();
	// Every suspended connection is resumed before the library stops: the
	// live bodies end (each within half a second) and say so. Joined under
	// the list's mutex, which their threads never take, so that no new
	// page's answer reaps one meanwhile.
	{
		std::lock_guard<std::mutex> lock(d.liveMutex);
		for (auto &send : d.live)
			send->end(false);
		for (auto &send : d.live)
			if (send->thread.joinable())
				send->thread.join();
	}
	MHD_stop_daemon(d.daemon);
	d.daemon = nullptr;
	d.write(d.repeated.rest());
	// Any that began as the server stopped has ended by now.
	std::lock_guard<std::mutex> lock(d.liveMutex);
	for (auto &send : d.live)
		if (send->thread.joinable())
			send->thread.join();
	d.live.clear();
}

int WebDaemon::port() const
{
	return impl_->port;
}
