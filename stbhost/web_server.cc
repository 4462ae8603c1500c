#include "web_server.h"

#include <errno.h>
#include <stdio.h>
#include <sys/random.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "edebug.h"
#include "keyscript.h"
#include "browser_keys.h"

namespace
{
const size_t maxBody = 4096;
const int maxStreams = 4;       // live pictures: one thread each
const int serverThreads = 16;   // the streams plus the browsers' connections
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

struct WebServer::Impl
{
	WebServer &owner;
	PictureFeed &feed;
	Settings settings;
	httplib::Server server;
	std::thread listener;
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
		               "default-src 'none'; img-src 'self' blob:; style-src 'self'; script-src 'self'; "
		               "connect-src 'self'; frame-ancestors 'none'");
		res.set_header("Referrer-Policy", "no-referrer");
		res.set_content(file.content, file.type.c_str());
	}

	void picture(httplib::Response &res)
	{
		PictureFeed::Frame frame = feed.current();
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
			std::chrono::steady_clock::time_point lastWrite = std::chrono::steady_clock::now();
		};
		auto stream = std::make_shared<Stream>();
		res.set_header("Cache-Control", "no-store");
		res.set_chunked_content_provider(
			"text/event-stream",
			[this, stream](size_t, httplib::DataSink &sink) {
				while (!stopping)
				{
					PictureFeed::Frame frame = feed.waitNewer(stream->seen, std::chrono::milliseconds(500));
					if (stopping)
						break;
					auto now = std::chrono::steady_clock::now();
					std::string event;
					if (frame.version > stream->seen)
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
			res.set_content(owner.screenText ? owner.screenText() : std::string(), "text/plain; charset=utf-8");
		});
		server.Get("/keyboard", [this](const httplib::Request &, httplib::Response &res) {
			std::string names;
			for (const std::string &name : namedBrowserKeys())
				names += (names.empty() ? "\"" : ",\"") + name + "\"";
			res.set_content("{\"help\":\"" + jsonEscaped(owner.helpLine) + "\",\"named\":[" + names + "]}\n",
			                "application/json");
		});
		server.Get("/events", [this](const httplib::Request &, httplib::Response &res) { events(res); });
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
			if (req.method == "GET" && res.status == 200 && req.path != "/" && req.path != "/events")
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
	if (settings.token.empty())
	{
		*error = "the web server needs a token";
		return false;
	}
	impl_->settings = settings;
	if (!impl_->loadPage(error))
		return false;
	httplib::Server &server = impl_->server;
	server.new_task_queue = [] { return new httplib::ThreadPool(serverThreads); };
	server.set_payload_max_length(maxBody);
	server.set_read_timeout(5, 0);
	server.set_write_timeout(5, 0);
	server.set_keep_alive_timeout(5);
	server.set_tcp_nodelay(true);
	impl_->routes();
	int port = settings.port;
	bool bound = port == 0 ? (port = server.bind_to_any_port(settings.host)) > 0 : server.bind_to_port(settings.host, port);
	if (!bound)
	{
		*error = "cannot serve on " + settings.host + ":" + std::to_string(settings.port) +
		         " (is the address this machine's, and the port free?)";
		return false;
	}
	impl_->port = port;
	impl_->listener = std::thread([this] { impl_->server.listen_after_bind(); });
	webLog("serving on " + settings.host + ":" + std::to_string(port));
	return true;
}

void WebServer::stop()
{
	if (!impl_->listener.joinable())
		return;
	impl_->stopping = true;
	impl_->server.stop();
	impl_->listener.join();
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
