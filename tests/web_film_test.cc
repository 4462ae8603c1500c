// The film as a stream for the web page (GET /film.mp4), through the host
// program: guarded like every request, shared by the pages that watch, its
// encoder running only while one does, and ended with the film.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "harness.h"
#include "picture_colours.h"
#include "web_host.h"

#ifdef STBHOST_FILM
namespace
{
const char kToken[] = "film-test-token-0123456789";

// A host whose player draws one grey picture and plays until /hdd/release
// appears; the test starts it from Movora's list.
class WebFilm : public BoxTest
{
protected:
	const std::string box = "/tmp/filmbox";
	WebHost host;
	httplib::Headers token = {{"X-Token", kToken}};

	void SetUp() override
	{
		BoxTest::SetUp();
		makeDvdFolder(box + "/hdd/dvd/Film");
		writeFile(box + "/var/dvd/vobplay",
		          "#!/bin/sh\nhead -c 1658880 /dev/zero | tr '\\0' '\\200' | dd of=/dev/fb0 bs=4096 seek=1 conv=notrunc 2>/dev/null\n"
		          "for i in $(seq 400); do [ -e /hdd/release ] && exit 0; [ -e /hdd/die ] && kill -KILL $$; sleep 0.05; done\n",
		          0755);
		writeFile(box + "/var/etc/stbhost.conf",
		          "s:/movora/bin/vobplaypath=/var/dvd\ns:/movora/settings/moviepath=/hdd/dvd\n");
		std::string error;
		ASSERT_TRUE(host.start(kToken, {"--box " + box}, &error)) << error;
	}

	int press(const char *key)
	{
		auto r = host.client().Post("/key", token, key, "text/plain");
		return r ? r->status : -1;
	}

	bool logShows(const std::string &text, int count = 1, double seconds = 10)
	{
		for (int i = 0; i < seconds * 20; ++i, usleep(50000))
		{
			std::string log = host.log();
			int n = 0;
			for (size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at)
				++n;
			if (n >= count)
				return true;
		}
		return false;
	}

	void playFilm()
	{
		ASSERT_TRUE(host.waitForScreen("Plugins", 10)) << host.log();
		ASSERT_EQ(press("OK"), 204);
		ASSERT_TRUE(host.waitForScreen("Film", 10)) << host.log();
		ASSERT_EQ(press("DOWN"), 204);
		ASSERT_TRUE(host.waitForScreen(">Film", 10));
		ASSERT_EQ(press("OK"), 204);
		ASSERT_TRUE(logShows("[web] the player holds")) << host.log();
	}
};

// One page's stream, read on a thread of its own until it ends or the
// test lets it go.
struct Watch
{
	std::mutex mutex;   // guards bytes, which the reading thread appends to
	std::string bytes;
	std::atomic<size_t> size{0};
	std::atomic<bool> leave{false}, ended{false};
	std::atomic<int> status{-1};
	std::thread thread;

	Watch(const WebHost &host, httplib::Headers headers)
	{
		thread = std::thread([this, &host, headers] {
			httplib::Client c = host.client();
			auto r = c.Get("/film.mp4", headers, [&](const char *data, size_t n) {
				std::lock_guard<std::mutex> lock(mutex);
				bytes.append(data, n);
				size = bytes.size();
				return !leave;
			});
			status = r ? r->status : -1;
			ended = true;
		});
	}
	~Watch()
	{
		leave = true;
		thread.join();
	}
	// What has arrived so far.
	std::string received()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return bytes;
	}
	bool waitFor(size_t atLeast, double seconds)
	{
		for (int i = 0; i < seconds * 20 && size < atLeast && !ended; ++i)
			usleep(50000);
		return size >= atLeast;
	}
};
}

TEST_F(WebFilm, TheStreamIsRefusedWithoutTheTokenFromAnotherSiteAndWhileNoFilmPlays)
{
	httplib::Client c = host.client();
	auto none = c.Get("/film.mp4", token);
	ASSERT_TRUE(none);
	EXPECT_EQ(none->status, 409);
	EXPECT_NE(none->body.find("no film is playing"), std::string::npos) << none->body;

	playFilm();
	struct Case { const char *what; httplib::Headers headers; };
	const Case refused[] = {
		{"no token", {}},
		{"a wrong token", {{"X-Token", "film-test-token-0123456780"}}},
		{"another site's page", {{"X-Token", kToken}, {"Origin", "http://evil.example"}}},
		{"a fetch across sites", {{"X-Token", kToken}, {"Sec-Fetch-Site", "cross-site"}}},
		{"another host's name", {{"X-Token", kToken}, {"Host", "evil.example:" + std::to_string(host.port())}}},
	};
	for (const Case &r : refused)
	{
		auto answer = c.Get("/film.mp4", r.headers);
		ASSERT_TRUE(answer) << r.what;
		EXPECT_EQ(answer->status, 403) << r.what << ": " << answer->body;
	}
	EXPECT_FALSE(host.log().find("the film's encoder started") != std::string::npos) << "a refused request started the encoder";
	writeFile(box + "/hdd/release", "");
}

// The stream is live: it has no length and no parts. A Range from its first
// byte (a video element's) gets it whole with 200; any other range 416,
// never a 206 with the whole stream; HEAD gets the head alone and starts no
// encoder.
TEST_F(WebFilm, ARangeGetsTheWholeStreamOr416AndHeadGetsNoBody)
{
	playFilm();
	// Sends one request and reads what comes within `seconds`, or until
	// `enough` bytes have come.
	auto exchange = [&](const std::string &request, size_t enough, double seconds) {
		int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in to{};
		to.sin_family = AF_INET;
		to.sin_port = htons((uint16_t)host.port());
		to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		std::string got;
		if (connect(fd, (sockaddr *)&to, sizeof to) == 0 && send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0)
		{
			char buf[4096];
			for (int i = 0; i < seconds * 20 && got.size() < enough; ++i)
			{
				pollfd p{fd, POLLIN, 0};
				if (poll(&p, 1, 50) <= 0)
					continue;
				ssize_t n = recv(fd, buf, sizeof buf, 0);
				if (n <= 0)
					break;
				got.append(buf, (size_t)n);
			}
		}
		close(fd);
		return got;
	};
	std::string head = "Host: 127.0.0.1:" + std::to_string(host.port()) + "\r\nX-Token: " + kToken + "\r\n";

	std::string headOnly = exchange("HEAD /film.mp4 HTTP/1.1\r\n" + head + "Connection: close\r\n\r\n", 1 << 20, 3);
	EXPECT_EQ(headOnly.substr(0, 12), "HTTP/1.1 200") << headOnly;
	size_t end = headOnly.find("\r\n\r\n");
	ASSERT_NE(end, std::string::npos) << headOnly;
	EXPECT_EQ(headOnly.size(), end + 4) << "HEAD got a body:\n" << headOnly;
	EXPECT_NE(headOnly.find("video/mp4"), std::string::npos) << headOnly;
	EXPECT_EQ(host.log().find("the film's encoder started"), std::string::npos) << "HEAD started the encoder";

	struct Case { const char *range, *status; };
	const Case cases[] = {
		{"bytes=0-", "HTTP/1.1 200"},
		{"bytes=100-", "HTTP/1.1 416"},
		{"bytes=0-99", "HTTP/1.1 416"},
		{"bytes=-500", "HTTP/1.1 416"},
		{"bytes=0-,100-200", "HTTP/1.1 416"},
		{"items=0-", "HTTP/1.1 416"},
	};
	for (const Case &c : cases)
	{
		std::string got = exchange(
			"GET /film.mp4 HTTP/1.1\r\n" + head + "Range: " + c.range + "\r\nConnection: close\r\n\r\n", 2000, 10);
		EXPECT_EQ(got.substr(0, 12), c.status) << c.range << ":\n" << got.substr(0, 300);
		if (std::string(c.status) == "HTTP/1.1 200")
			EXPECT_NE(got.find("ftyp"), std::string::npos) << "the stream from its start";
		else
			EXPECT_NE(got.find("Content-Range: bytes */*"), std::string::npos) << got.substr(0, 300);
	}
	writeFile(box + "/hdd/release", "");
}

TEST_F(WebFilm, TwoPagesGetTheSameStreamAndTheEncoderStopsWhenTheLastLeaves)
{
	playFilm();
	{
		Watch first(host, token);
		ASSERT_TRUE(first.waitFor(2000, 10)) << host.log();
		Watch second(host, token);
		// Each begins with the init segment, then fragments.
		ASSERT_TRUE(second.waitFor(4000, 10)) << second.status << host.log();
		ASSERT_TRUE(first.waitFor(4000, 10));
		for (Watch *w : {&first, &second})
		{
			const std::string got = w->received();
			EXPECT_EQ(got.substr(4, 4), "ftyp");
			EXPECT_NE(got.find("moof"), std::string::npos);
		}
		// Up to the first fragment (a box: its size, then "moof").
		const std::string one = first.received(), two = second.received();
		EXPECT_EQ(one.substr(0, one.find("moof") - 4), two.substr(0, two.find("moof") - 4))
			<< "the two pages got different init segments";
		first.leave = true;
		first.thread.join();
		first.thread = std::thread([] {});
		size_t had = second.size;
		ASSERT_TRUE(second.waitFor(had + 1000, 5)) << "the second page's stream stopped with the first";
		EXPECT_FALSE(host.log().find("the film's encoder stopped") != std::string::npos);
	}
	// The last page has gone: the encoder stops and the host idles.
	EXPECT_TRUE(logShows("the film's encoder stopped", 1, 5)) << host.log();

	// A page that comes back gets a stream anew; the film's end ends it.
	Watch again(host, token);
	ASSERT_TRUE(again.waitFor(2000, 10)) << host.log();
	auto events = std::make_shared<std::string>();
	std::thread sse([&] {
		httplib::Client c = host.client();
		c.Get("/events", token, [&](const char *data, size_t n) {
			events->append(data, n);
			return events->find("data: end") == std::string::npos;
		});
	});
	writeFile(box + "/hdd/release", "");
	for (int i = 0; i < 100 && !again.ended; ++i)
		usleep(50000);
	EXPECT_TRUE(again.ended) << "the stream went on after the film ended";
	EXPECT_EQ(again.status, 200);
	sse.join();
	EXPECT_NE(events->find("event: film\ndata: start"), std::string::npos) << *events;
	EXPECT_NE(events->find("event: film\ndata: end"), std::string::npos) << *events;
	EXPECT_TRUE(logShows("the film's encoder stopped", 2, 5)) << host.log();
}

// While a page watches the stream, the film's pictures make no PNG, yet a
// script's /screen.png still shows the film as it is at the request.
TEST_F(BoxTest, ScreenPngFollowsTheFilmWhileAPageWatchesTheStream)
{
#ifndef VOBPLAY_PROGRAM
	GTEST_SKIP() << "the player was not built (libdvdread-dev or FFmpeg missing), so there is no demo box";
#endif
	ASSERT_EQ(makeDemoBox("/tmp/demo"), "");
	WebHost host;
	std::string error;
	ASSERT_TRUE(host.start(kToken, {"--box /tmp/demo"}, &error)) << error;
	const httplib::Headers token = {{"X-Token", kToken}};
	auto press = [&](const char *key) {
		auto r = host.client().Post("/key", token, key, "text/plain");
		return r ? r->status : -1;
	};
	ASSERT_TRUE(host.waitForScreen("Plugins", 10)) << host.log();
	ASSERT_EQ(press("OK"), 204);
	ASSERT_TRUE(host.waitForScreen(">Play movie from Device", 10)) << host.log();
	// The demo disc's film counts its seconds down from 4.
	ASSERT_EQ(press("OK"), 204);
	// The press is queued for the GUI thread: a page that asks before the
	// player holds the screen is told that no film plays.
	for (int i = 0; i < 200 && host.log().find("[web] the player holds") == std::string::npos; ++i)
		usleep(50000);
	ASSERT_NE(host.log().find("[web] the player holds"), std::string::npos) << host.log();
	Watch page(host, token);
	ASSERT_TRUE(page.waitFor(2000, 10)) << host.log();

	auto still = [&](std::string *png) {
		auto r = host.client().Get("/screen.png", token);
		if (!r || r->status != 200)
			return std::string("none");
		*png = r->body;
		return r->get_header_value("X-Picture-Version");
	};
	// Each request gets the picture of its moment: the film's (its colour
	// bars) once it has drawn one, though the stream may have begun with the
	// black before it, and a newer one a moment later, as the film moves.
	auto pictureOf = [](const std::string &png, std::vector<uint32_t> *pixels) {
		writeFile("/tmp/still.png", png);
		return readPicturePng("/tmp/still.png", *pixels);
	};
	std::string png, version;
	std::vector<uint32_t> pixels;
	bool film = false;
	for (int i = 0; i < 50 && !film; ++i)
	{
		version = still(&png);
		film = pictureOf(png, &pixels) && showsTestPicture(pixels);
		if (!film)
			usleep(100000);
	}
	ASSERT_TRUE(film) << "/screen.png never showed the film while a page watched it";
	// A busy machine's player may hold a picture a while; the film lasts 4 s.
	const std::string first = version;
	for (int i = 0; i < 20 && version == first; ++i)
	{
		usleep(100000);
		version = still(&png);
	}
	EXPECT_NE(version, first) << "/screen.png stood still during the film";
	ASSERT_TRUE(pictureOf(png, &pixels));
	expectTestPicture(pixels);
}

TEST_F(WebFilm, APlayerThatDiesEndsTheStreamAndGivesTheScreenBack)
{
	playFilm();
	Watch page(host, token);
	ASSERT_TRUE(page.waitFor(2000, 10)) << host.log();
	writeFile(box + "/hdd/die", "");
	for (int i = 0; i < 100 && !page.ended; ++i)
		usleep(50000);
	EXPECT_TRUE(page.ended) << "the stream went on after the player died";
	EXPECT_TRUE(logShows("[web] the GUI holds")) << host.log();
	EXPECT_TRUE(logShows("the film's encoder stopped")) << host.log();
	// The page's next ask is told plainly that no film plays.
	auto again = host.client().Get("/film.mp4", token);
	ASSERT_TRUE(again);
	EXPECT_EQ(again->status, 409) << again->body;
	EXPECT_TRUE(host.waitForScreen("Movie List of", 10)) << host.log();
}
#endif
