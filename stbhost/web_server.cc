#include "web_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "edebug.h"
#include "keyscript.h"
#include "browser_keys.h"
#include "host_options.h"
#include "visible_text.h"
#include "web_gate.h"

namespace
{
const size_t maxBody = 4096;
const int maxStreams = 4;       // live pictures: one thread each
const int serverThreads = 16;   // the streams plus the requests being answered
const int maxRequestsPerConnection = 100;
const int writeSeconds = 5;
const auto idleComment = std::chrono::seconds(15);

// Server threads log through the host's one log, which any thread may use.
void webLog(const std::string &line)
{
	eDebug("[web] %s", line.c_str());
}

// In constant time, so the answer's timing tells nothing of the token.
bool sameToken(const std::string &given, const std::string &token)
{
	if (given.size() != token.size())
		return false;
	unsigned char diff = 0;
	for (size_t i = 0; i < token.size(); ++i)
		diff |= (unsigned char)(given[i] ^ token[i]);
	return diff == 0;
}

std::string trimmed(const std::string &s)
{
	size_t b = s.find_first_not_of(" \t\r\n");
	if (b == std::string::npos)
		return std::string();
	return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Part of a client's input fit for a message: short and printable.
std::string shown(const std::string &s)
{
	std::string out;
	for (char c : s.substr(0, 60))
		out += (unsigned char)c < 0x20 || c == 0x7f ? '?' : c;
	return s.size() > 60 ? out + "..." : out;
}

std::string jsonEscaped(const std::string &s)
{
	std::string out;
	for (char c : s)
	{
		if (c == '"' || c == '\\')
			out += '\\';
		if ((unsigned char)c >= 0x20)
			out += c;
	}
	return out;
}

// The address part of an address as text, comparable: an IPv4 address
// mapped into IPv6 (a dual-stack bind) reads as the IPv4 one.
std::string canonicalAddress(std::string ip)
{
	unsigned char bytes[16];
	char text[INET6_ADDRSTRLEN];
	if (inet_pton(AF_INET6, ip.c_str(), bytes) == 1 && inet_ntop(AF_INET6, bytes, text, sizeof text))
		ip = text;
	if (ip.compare(0, 7, "::ffff:") == 0 && ip.find('.') != std::string::npos)
		ip = ip.substr(7);
	return ip;
}

// Whether a request's Host header names this server: the address the
// connection came in on and its port, or localhost on a loopback address.
// A page of another site that a rebound name sends here names that site.
bool namesThisServer(const std::string &hostHeader, const std::string &localIp, int localPort)
{
	std::string name, port;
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
	if ((port.empty() ? 80 : atoi(port.c_str())) != localPort || port.find_first_not_of("0123456789") != std::string::npos)
		return false;
	std::string local = canonicalAddress(localIp);
	if (strcasecmp(name.c_str(), "localhost") == 0)
		return local.compare(0, 4, "127.") == 0 || local == "::1";
	return !name.empty() && canonicalAddress(name) == local;
}

void answer(httplib::Response &res, int status, const std::string &message)
{
	res.status = status;
	// For the log, which sees the body only as sent, perhaps compressed.
	res.set_header("X-Error", message);
	res.set_content(message + "\n", "text/plain; charset=utf-8");
}

bool readFile(const std::string &path, std::string *content)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	std::stringstream all;
	all << in.rdbuf();
	*content = all.str();
	return true;
}
}

// One request the gate has read whole, as the library's request reader
// sees it: it reads the request from memory and writes to the socket.
class GateStream : public httplib::Stream
{
public:
	explicit GateStream(const WebGate::Request &request) : request_(request) {}

	bool is_readable() const override { return at_ < request_.bytes.size(); }

	bool is_writable() const override
	{
		pollfd p{request_.fd, POLLOUT, 0};
		if (poll(&p, 1, writeSeconds * 1000) <= 0 || (p.revents & (POLLERR | POLLHUP)))
			return false;
		// A client that has gone: the socket reads as ended.
		char byte;
		ssize_t n = recv(request_.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
		return n != 0 && (n > 0 || errno == EAGAIN || errno == EWOULDBLOCK);
	}

	ssize_t read(char *ptr, size_t size) override
	{
		size_t n = std::min(size, request_.bytes.size() - at_);
		memcpy(ptr, request_.bytes.data() + at_, n);
		at_ += n;
		return (ssize_t)n;
	}

	ssize_t write(const char *ptr, size_t size) override
	{
		pollfd p{request_.fd, POLLOUT, 0};
		if (poll(&p, 1, writeSeconds * 1000) <= 0)
			return -1;
		return send(request_.fd, ptr, size, MSG_NOSIGNAL);
	}

	void get_remote_ip_and_port(std::string &ip, int &port) const override
	{
		ip = request_.peerIp;
		port = request_.peerPort;
	}

	void get_local_ip_and_port(std::string &ip, int &port) const override
	{
		ip = request_.localIp;
		port = request_.localPort;
	}

	socket_t socket() const override { return request_.fd; }

private:
	const WebGate::Request &request_;
	size_t at_ = 0;
};

// The library's routing and answers, fed by the gate instead of its own
// accept loop (which bounds neither headers nor connections).
class GatedServer : public httplib::Server
{
public:
	// The library ends a streamed answer (the live pictures) as soon as it
	// has no listening socket of its own; the gate's stands for it.
	void serving(bool on) { svr_sock_ = on ? 0 : INVALID_SOCKET; }

	// Answers one request; true when the connection may carry another.
	bool answer(const WebGate::Request &request, bool last)
	{
		GateStream stream(request);
		bool closed = false;
		bool sent = process_request(stream, last, closed, [&](httplib::Request &req) {
			req.local_addr = request.localIp;
			req.local_port = request.localPort;
		});
		return sent && !closed && !last;
	}
};

struct WebServer::Impl
{
	WebServer &owner;
	PictureFeed &feed;
	Settings settings;
	GatedServer server;
	WebGate gate;
	std::unique_ptr<httplib::ThreadPool> pool;
	int port = -1;
	std::atomic<bool> stopping{false};
	std::atomic<int> streams{0};
	struct File { std::string type, content; };
	std::map<std::string, File> files;

	Impl(WebServer &o, PictureFeed &f) : owner(o), feed(f) {}

	bool loadPage(std::string *error)
	{
		const std::pair<const char *, const char *> page[] = {
			{"index.html", "text/html; charset=utf-8"},
			{"remote.css", "text/css; charset=utf-8"},
			{"remote.js", "text/javascript; charset=utf-8"},
			{"icon.svg", "image/svg+xml"},
		};
		for (auto &p : page)
		{
			File file{p.second, {}};
			if (!readFile(settings.pageDir + "/" + p.first, &file.content))
			{
				*error = "cannot read the page " + settings.pageDir + "/" + p.first;
				return false;
			}
			files[p.first] = file;
		}
		// The page's own files need the token too: it goes into their links.
		std::string &html = files["index.html"].content;
		for (size_t at; (at = html.find("@TOKEN@")) != std::string::npos;)
			html.replace(at, 7, settings.token);
		return true;
	}

	// Refuses what comes without the token or from another site's page.
	httplib::Server::HandlerResponse guard(const httplib::Request &req, httplib::Response &res)
	{
		if (!namesThisServer(req.get_header_value("Host"), req.local_addr, req.local_port))
		{
			answer(res, 403, "refused: the request is addressed to another host (" +
			                 shown(req.get_header_value("Host")) + ")");
			return httplib::Server::HandlerResponse::Handled;
		}
		std::string origin = req.get_header_value("Origin");
		std::string site = req.get_header_value("Sec-Fetch-Site");
		if ((!origin.empty() && origin != "http://" + req.get_header_value("Host")) ||
		    site == "cross-site" || site == "same-site")
		{
			answer(res, 403, "refused: the request comes from another site's page");
			return httplib::Server::HandlerResponse::Handled;
		}
		std::string token = req.has_param("token") ? req.get_param_value("token") : req.get_header_value("X-Token");
		if (!sameToken(token, settings.token))
		{
			answer(res, 403, token.empty() ? "refused: the token is missing; open the address stbhost printed"
			                               : "refused: wrong token");
			return httplib::Server::HandlerResponse::Handled;
		}
		return httplib::Server::HandlerResponse::Unhandled;
	}

	void serveFile(const std::string &name, httplib::Response &res)
	{
		const File &file = files.at(name);
		res.set_header("Cache-Control", "no-store");
		res.set_header("Content-Security-Policy",
		               "default-src 'none'; img-src 'self' blob:; media-src 'self' blob:; style-src 'self'; script-src 'self'; "
		               "connect-src 'self'; frame-ancestors 'none'");
		res.set_header("Referrer-Policy", "no-referrer");
		res.set_content(file.content, file.type.c_str());
	}

	void picture(httplib::Response &res)
	{
		PictureFeed::Frame frame = feed.current();
		if (owner.film && owner.film->isOpen())
		{
			// While a page streams the film its pictures wake no PNG: this
			// request asks for the one on the TV now. A paused film's
			// picture is no newer, and the wait ends at its bound.
			feed.changed();
			frame = feed.waitNewer(frame.version, std::chrono::milliseconds(200));
		}
		if (!frame.png)
			frame = feed.waitNewer(0, std::chrono::seconds(2));
		if (!frame.png)
		{
			answer(res, 503, "no picture yet");
			return;
		}
		res.set_header("Cache-Control", "no-store");
		res.set_header("X-Picture-Version", std::to_string(frame.version));
		res.set_content(*frame.png, "image/png");
	}

	void events(httplib::Response &res)
	{
		if (++streams > maxStreams)
		{
			--streams;
			answer(res, 503, "too many live pictures are open; close a page");
			return;
		}
		struct Stream
		{
			uint64_t seen = 0;
			bool film = false;  // what the page was last told
			std::chrono::steady_clock::time_point lastWrite = std::chrono::steady_clock::now();
		};
		auto stream = std::make_shared<Stream>();
		res.set_header("Cache-Control", "no-store");
		res.set_chunked_content_provider(
			"text/event-stream",
			[this, stream](size_t, httplib::DataSink &sink) {
				while (!stopping)
				{
					// The film's start and end wake no picture for sure: look often.
					PictureFeed::Frame frame = feed.waitNewer(stream->seen, std::chrono::milliseconds(100));
					if (stopping)
						break;
					auto now = std::chrono::steady_clock::now();
					std::string event;
					bool film = owner.film && owner.film->isOpen();
					if (film != stream->film)
						event = std::string("event: film\ndata: ") + ((stream->film = film) ? "start" : "end") + "\n\n";
					else if (frame.version > stream->seen)
						event = "data: " + std::to_string(stream->seen = frame.version) + "\n\n";
					else if (now - stream->lastWrite >= idleComment)
						event = ": idle\n\n";  // finds out a client that has gone
					else if (!sink.is_writable())
						return false;
					else
						continue;
					stream->lastWrite = now;
					return sink.write(event.data(), event.size());
				}
				sink.done();
				return true;
			},
			[this](bool) { --streams; });
	}

	// The film for one page, piece by piece as the encoder publishes it; the
	// page's queue is bounded by the stream, so a slow page loses pictures.
	void film(httplib::Response &res)
	{
		if (!owner.film)
		{
			answer(res, 404, "this host cannot stream the film (it was built without FFmpeg)");
			return;
		}
		std::string why;
		FilmStream::Ticket ticket = owner.film->join(&why);
		if (!ticket)
		{
			answer(res, owner.film->isOpen() ? 503 : 409, "no film stream: " + why);
			return;
		}
		FilmStream *stream = owner.film;
		res.set_header("Cache-Control", "no-store");
		res.set_chunked_content_provider(
			"video/mp4",
			[this, stream, ticket](size_t, httplib::DataSink &sink) {
				while (!stopping)
				{
					std::shared_ptr<const std::string> piece;
					FilmStream::Next next = stream->next(ticket, &piece, std::chrono::milliseconds(500));
					if (next == FilmStream::Next::Ended)
						break;
					if (next == FilmStream::Next::Data)
						return sink.write(piece->data(), piece->size());
					if (!sink.is_writable())
						return false;
				}
				sink.done();
				return true;
			},
			[stream, ticket](bool) { stream->leave(ticket); });
	}

	void key(const httplib::Request &req, httplib::Response &res, bool keyboard)
	{
		RemoteInput input;
		input.keyboard = keyboard;
		std::string body = keyboard ? req.body : trimmed(req.body), error;
		bool ok = keyboard ? termKeysOfBrowserKey(body, &input.keys)
		                   : KeyScript::keysOfLine(body, &input.keys, &error);
		if (!ok)
		{
			answer(res, 400, keyboard ? "unknown keyboard key: " + shown(body)
			                          : "expected one key name (OK, EXIT, UP, DOWN, LEFT, RIGHT, RED, GREEN, "
			                            "YELLOW, BLUE, 0 to 9) or text \"...\", not: " + shown(body));
			return;
		}
		switch (owner.keySink ? owner.keySink(std::move(input)) : PressResult::Busy)
		{
		case PressResult::Taken: res.status = 204; break;
		case PressResult::Full: answer(res, 429, "too many keys are waiting for the receiver; try again"); break;
		case PressResult::Busy: answer(res, 409, "the player holds the remote control; the key was not pressed"); break;
		}
	}

	void routes()
	{
		server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) { return guard(req, res); });
		server.Get("/", [this](const httplib::Request &, httplib::Response &res) { serveFile("index.html", res); });
		for (const char *name : {"remote.css", "remote.js", "icon.svg"})
			server.Get(std::string("/") + name,
			           [this, name](const httplib::Request &, httplib::Response &res) { serveFile(name, res); });
		server.Get("/screen.png", [this](const httplib::Request &, httplib::Response &res) { picture(res); });
		server.Get("/screen.txt", [this](const httplib::Request &, httplib::Response &res) {
			res.set_header("Cache-Control", "no-store");
			res.set_content(visibleText(owner.screenText ? owner.screenText() : std::string(), true),
			                "text/plain; charset=utf-8");
		});
		server.Get("/keyboard", [this](const httplib::Request &, httplib::Response &res) {
			std::string names;
			for (const std::string &name : namedBrowserKeys())
				names += (names.empty() ? "\"" : ",\"") + name + "\"";
			res.set_content("{\"help\":\"" + jsonEscaped(owner.helpLine) + "\",\"named\":[" + names + "]}\n",
			                "application/json");
		});
		server.Get("/events", [this](const httplib::Request &, httplib::Response &res) { events(res); });
		server.Get("/film.mp4", [this](const httplib::Request &, httplib::Response &res) { film(res); });
		server.Post("/key", [this](const httplib::Request &req, httplib::Response &res) { key(req, res, false); });
		server.Post("/keyboard", [this](const httplib::Request &req, httplib::Response &res) { key(req, res, true); });
		server.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
			if (!res.body.empty())
				return;
			// The library gives up on a body that does not arrive in time.
			if (res.status == 400 && req.has_header("Content-Length") &&
			    req.body.size() < req.get_header_value<uint64_t>("Content-Length"))
			{
				answer(res, 408, "the request came too slowly");
				return;
			}
			switch (res.status)
			{
			case 404: answer(res, 404, "no such page: " + shown(req.path)); break;
			case 413: answer(res, 413, "the body is too large (at most 4096 bytes)"); break;
			default: answer(res, res.status, "the request was refused (" + std::to_string(res.status) + ")"); break;
			}
		});
		server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
			answer(res, 500, "the host could not answer this request");
		});
		server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
			// Pictures and texts are fetched many times a second; only
			// their failures are worth a line.
			if (req.method == "GET" && res.status == 200 && req.path != "/" && req.path != "/events" &&
			    req.path != "/film.mp4")
				return;
			std::string line = req.method + " " + shown(req.path) + " " + std::to_string(res.status);
			if (req.method == "POST" && res.status == 204)
				line += " " + shown(req.body);
			else if (res.status >= 400)
				line += ": " + res.get_header_value("X-Error");
			webLog(line);
		});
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
	if (settings.token.size() < kMinWebTokenLength)
	{
		*error = "the web server needs a token of at least " + std::to_string(kMinWebTokenLength) + " characters";
		return false;
	}
	impl_->settings = settings;
	if (!impl_->loadPage(error))
		return false;
	httplib::Server &server = impl_->server;
	server.set_payload_max_length(maxBody);
	server.set_keep_alive_max_count(maxRequestsPerConnection);
	server.set_keep_alive_timeout(5);
	impl_->routes();
	impl_->pool.reset(new httplib::ThreadPool(serverThreads));
	WebGate &gate = impl_->gate;
	gate.log = webLog;
	gate.serve = [this](WebGate::Request request) {
		impl_->pool->enqueue([this, request]() mutable {
			bool last = impl_->stopping || request.served + 1 >= maxRequestsPerConnection;
			if (impl_->server.answer(request, last))
				impl_->gate.giveBack(std::move(request));
			else
				impl_->gate.done(request);
		});
	};
	WebGate::Limits limits;
	limits.request.body = maxBody;
	if (!gate.start(settings.host, settings.port, limits, error))
	{
		impl_->pool->shutdown();
		impl_->pool.reset();
		return false;
	}
	impl_->port = gate.port();
	impl_->server.serving(true);
	webLog("serving on " + settings.host + ":" + std::to_string(impl_->port));
	return true;
}

void WebServer::stop()
{
	if (!impl_->pool)
		return;
	impl_->stopping = true;
	impl_->gate.stop();
	impl_->server.serving(false);
	// The live pictures see `stopping` within half a second.
	impl_->pool->shutdown();
	impl_->pool.reset();
}

int WebServer::port() const
{
	return impl_->port;
}

std::string WebServer::url() const
{
	const std::string &host = impl_->settings.host;
	std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
	return "http://" + shownHost + ":" + std::to_string(impl_->port) + "/?token=" + impl_->settings.token;
}

std::string WebServer::newToken()
{
	unsigned char bytes[16];
	size_t got = 0;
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
	for (unsigned char b : bytes)
	{
		token += hex[b >> 4];
		token += hex[b & 15];
	}
	return token;
}
