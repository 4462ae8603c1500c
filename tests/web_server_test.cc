// The web front-end over HTTP: the host program serving its page on
// 127.0.0.1, driven as a browser would, and refusing what it must.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "harness.h"
#include "picture_colours.h"
#include "web_host.h"

namespace
{
const std::string kToken = "test-token-01234";

class WebServerTest : public BoxTest
{
protected:
	WebHost host;

	void SetUp() override
	{
		BoxTest::SetUp();
		std::string error;
		ASSERT_TRUE(host.start(kToken, {}, &error)) << error;
		ASSERT_TRUE(host.waitForScreen("Plugins", 10)) << host.log();
	}

	// Nothing in the page ends the host: WebHost's destructor ends it as
	// Ctrl-C in its terminal would.

	httplib::Result post(const std::string &path, const std::string &body, httplib::Headers headers = {{"X-Token", kToken}})
	{
		return host.client().Post(path.c_str(), headers, body, "text/plain");
	}

	httplib::Result get(const std::string &path, httplib::Headers headers = {{"X-Token", kToken}})
	{
		return host.client().Get(path.c_str(), headers);
	}

	std::string screen()
	{
		auto res = get("/screen.txt");
		return res ? res->body : std::string();
	}

	// The PNG's width and height from its header; 0x0 when it is not one.
	static std::pair<int, int> pngSize(const std::string &png)
	{
		if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
			return {0, 0};
		auto be32 = [&](size_t at) {
			return (int)((unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
			             (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3]);
		};
		return {be32(16), be32(20)};
	}
};
}

TEST_F(WebServerTest, PrintsTheAddressWithTheTokenAndServesThePageThePictureAndTheText)
{
	EXPECT_EQ(host.url(), "http://127.0.0.1:" + std::to_string(host.port()) + "/?token=" + kToken);

	auto page = get("/?token=" + kToken, {});
	ASSERT_TRUE(page);
	EXPECT_EQ(page->status, 200);
	EXPECT_NE(page->body.find("remote.js?token=" + kToken), std::string::npos) << "the page's own files need the token";
	for (const char *file : {"/remote.js", "/remote.css"})
	{
		auto res = get(file);
		ASSERT_TRUE(res);
		EXPECT_EQ(res->status, 200) << file;
	}

	auto picture = get("/screen.png");
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->status, 200);
	EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
	EXPECT_EQ(pngSize(picture->body), std::make_pair(720, 576));

	std::string text = screen();
	EXPECT_NE(text.find("Movora"), std::string::npos) << text;
	EXPECT_NE(text.find("File browser"), std::string::npos) << text;
}

// Without the token, with a wrong one, or from another site's page: 403,
// and the key is not pressed.
TEST_F(WebServerTest, RefusesRequestsWithoutTheTokenOrFromAnotherSiteAndPressesNothing)
{
	std::string self = "http://127.0.0.1:" + std::to_string(host.port());
	struct Case { const char *what; std::string path; httplib::Headers headers; };
	const Case cases[] = {
		{"no token", "/key", {}},
		{"wrong token in the header", "/key", {{"X-Token", kToken + "x"}}},
		{"wrong token in the query", "/key?token=test-token-01235", {}},
		{"empty token", "/key?token=", {}},
		{"a prefix of the token", "/key", {{"X-Token", kToken.substr(0, 5)}}},
		{"another origin", "/key", {{"X-Token", kToken}, {"Origin", "http://example.com"}}},
		{"another port of this machine", "/key", {{"X-Token", kToken}, {"Origin", "http://127.0.0.1:1"}}},
		{"a sandboxed page", "/key", {{"X-Token", kToken}, {"Origin", "null"}}},
		{"a cross-site fetch", "/key", {{"X-Token", kToken}, {"Sec-Fetch-Site", "cross-site"}}},
	};
	for (const Case &c : cases)
	{
		auto res = post(c.path, "OK", c.headers);
		ASSERT_TRUE(res) << c.what;
		EXPECT_EQ(res->status, 403) << c.what;
		EXPECT_NE(res->body.find("refused"), std::string::npos) << c.what << ": " << res->body;
	}
	for (const char *path : {"/", "/screen.png", "/screen.txt", "/events", "/remote.js", "/nothing"})
	{
		auto res = get(path, {});
		ASSERT_TRUE(res) << path;
		EXPECT_EQ(res->status, 403) << path;
	}
	// The page's own origin is welcome.
	auto own = post("/key", "DOWN", {{"X-Token", kToken}, {"Origin", self}, {"Sec-Fetch-Site", "same-origin"}});
	ASSERT_TRUE(own);
	EXPECT_EQ(own->status, 204) << own->body;
	ASSERT_TRUE(host.waitForScreen(">File browser", 5)) << "the one accepted DOWN moved; the refused OKs did not:\n"
	                                                    << screen();
	EXPECT_EQ(screen().find("Movie List"), std::string::npos) << "a refused OK was pressed";
}

// Bad input gets a clear 4xx and the host carries on.
TEST_F(WebServerTest, AnswersBadInputWithAClearClientErrorAndCarriesOn)
{
	struct Case { std::string path, body; int status; const char *says; };
	const Case cases[] = {
		{"/key", "FOO", 400, "expected one key name"},
		{"/key", "ok", 400, "expected one key name"},
		{"/key", "OK\nEXIT", 400, "expected one key name"},
		{"/key", "wait \"Plugins\"", 400, "expected one key name"},
		{"/key", "text \"unclosed", 400, "expected one key name"},
		{"/key", "", 400, "expected one key name"},
		{"/key", std::string(5000, 'A'), 413, "too large"},
		{"/keyboard", "Shift", 400, "unknown keyboard key"},
		{"/keyboard", "ab", 400, "unknown keyboard key"},
		{"/nothing", "OK", 404, "no such page"},
	};
	for (const Case &c : cases)
	{
		auto res = post(c.path, c.body);
		ASSERT_TRUE(res) << c.path << " " << c.body.substr(0, 20);
		EXPECT_EQ(res->status, c.status) << c.body.substr(0, 20);
		EXPECT_NE(res->body.find(c.says), std::string::npos) << res->body;
	}
	EXPECT_NE(screen().find(">Movora"), std::string::npos) << "nothing was pressed:\n" << screen();
	auto res = post("/key", "DOWN\n");  // a trailing newline is no fault
	ASSERT_TRUE(res);
	EXPECT_EQ(res->status, 204);
	EXPECT_TRUE(host.waitForScreen(">File browser", 5)) << screen();
	EXPECT_NE(host.log().find("POST /key 400"), std::string::npos) << "refusals are logged";
}

// A client that sends its headers and then only part of its body gets 408
// once the server stops waiting; the GUI goes on meanwhile.
TEST_F(WebServerTest, ASlowClientGetsRequestTimeoutWhileTheHostGoesOn)
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons((uint16_t)host.port());
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(connect(fd, (sockaddr *)&to, sizeof to), 0);
	std::string request = "POST /key HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token: " + kToken +
		"\r\nContent-Length: 10\r\n\r\nDO";
	ASSERT_EQ(write(fd, request.data(), request.size()), (ssize_t)request.size());

	auto moved = post("/key", "DOWN");
	ASSERT_TRUE(moved);
	EXPECT_EQ(moved->status, 204);
	EXPECT_TRUE(host.waitForScreen(">File browser", 5)) << "the GUI waits for no client";

	timeval wait{15, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
	char buf[512] = {};
	ssize_t n = read(fd, buf, sizeof buf - 1);
	close(fd);
	ASSERT_GT(n, 0);
	EXPECT_EQ(std::string(buf).substr(0, 12), "HTTP/1.1 408") << buf;
}

// Presses sent quickly arrive in order: OK opens Movora, EXIT leaves it,
// DOWN then moves in the menu. Out of order, another window would show.
TEST_F(WebServerTest, DeliversQuickPressesInOrder)
{
	for (const char *key : {"OK", "EXIT", "DOWN", "UP", "DOWN"})
	{
		auto res = post("/key", key);
		ASSERT_TRUE(res);
		ASSERT_EQ(res->status, 204) << key;
	}
	std::string last;
	EXPECT_TRUE(host.waitForScreen(">File browser", 10, &last)) << last;
	EXPECT_NE(host.log().find("POST /key 204 EXIT"), std::string::npos);
}

// The keyboard means what it means in the terminal: arrows move, q leaves
// a window; at the host's menu, as EXIT there, it leaves the host serving.
TEST_F(WebServerTest, KeyboardKeysMeanWhatTheyMeanInTheTerminal)
{
	auto res = post("/keyboard", "ArrowDown");
	ASSERT_TRUE(res);
	EXPECT_EQ(res->status, 204);
	EXPECT_TRUE(host.waitForScreen(">File browser", 5)) << screen();
	auto keys = get("/keyboard");
	ASSERT_TRUE(keys);
	EXPECT_NE(keys->body.find("\"ArrowUp\""), std::string::npos) << keys->body;
	EXPECT_NE(keys->body.find("Enter OK"), std::string::npos) << keys->body;
	// The player's line, for the page to show during a film, is the one
	// the terminal shows.
	EXPECT_NE(keys->body.find("\"player\":\" Player: Enter pause"), std::string::npos) << keys->body;
	EXPECT_NE(keys->body.find("a angle"), std::string::npos) << keys->body;
	res = post("/keyboard", "q");
	ASSERT_TRUE(res);
	EXPECT_EQ(res->status, 204);
	EXPECT_LT(host.wait(1), 0) << "the page ended the host:\n" << host.log();
	EXPECT_TRUE(host.waitForScreen(">File browser", 5)) << screen();
}

// F12 sent to the host without --snapshot writes nothing on the PC: the
// page saves its picture in the browser itself (tests/web_browser.js).
TEST_F(WebServerTest, F12WithoutASnapshotFileWritesNothingOnThePc)
{
	for (int i = 0; i < 3; ++i)
	{
		auto res = post("/keyboard", "F12");
		ASSERT_TRUE(res);
		EXPECT_EQ(res->status, 204);
	}
	for (int i = 0; i < 100 && host.log().find("nothing is written on this PC") == std::string::npos; ++i)
		usleep(50000);
	EXPECT_NE(host.log().find("nothing is written on this PC without --snapshot"), std::string::npos) << host.log();
	EXPECT_EQ(host.log().find("picture written"), std::string::npos) << host.log();
}

// EXIT at the host's menu does what a receiver's does: nothing. The page
// cannot end the host and goes on working; the host ends from its own
// terminal.
TEST_F(WebServerTest, ExitAtTheTopMenuLeavesTheHostServing)
{
	for (int i = 0; i < 3; ++i)
	{
		auto res = post("/key", "EXIT");
		ASSERT_TRUE(res);
		EXPECT_EQ(res->status, 204);
	}
	EXPECT_LT(host.wait(1), 0) << "EXIT ended the host:\n" << host.log();
	ASSERT_TRUE(post("/key", "OK"));
	EXPECT_TRUE(host.waitForScreen("Movie List of", 10)) << screen();
	EXPECT_NE(host.log().find("EXIT at the top menu"), std::string::npos) << host.log();
}

// The live stream tells of a new picture after a press, and the picture
// then served differs from the one before.
TEST_F(WebServerTest, TheLiveStreamAnnouncesANewPictureAfterAPress)
{
	auto before = get("/screen.png");
	ASSERT_TRUE(before);
	long version = atol(before->get_header_value("X-Picture-Version").c_str());
	ASSERT_GT(version, 0);

	std::string events;
	long announced = 0;
	std::thread stream([&] {
		httplib::Client c = host.client();
		c.Get("/events", {{"X-Token", kToken}}, [&](const char *data, size_t size) {
			events.append(data, size);
			size_t at = 0;
			while ((at = events.find("data: ", at)) != std::string::npos)
				announced = atol(events.c_str() + (at += 6));
			return announced <= version;  // reads on until a newer one comes
		});
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	ASSERT_TRUE(post("/key", "DOWN"));
	stream.join();
	EXPECT_GT(announced, version) << events;
	auto after = get("/screen.png");
	ASSERT_TRUE(after);
	EXPECT_GE(atol(after->get_header_value("X-Picture-Version").c_str()), announced);
	EXPECT_NE(after->body, before->body);
}

// While the player holds the screen and the remote control, the GUI thread
// waits for it: a press from the page goes to the player's remote control,
// not to the window that comes back after the film.
TEST_F(BoxTest, PressesGoToThePlayerWhileItHoldsTheRemoteControl)
{
	const std::string box = "/tmp/webbox";
	makeDvdFolder(box + "/hdd/dvd/Film");
	// The player draws a grey picture, keeps the keys its remote control
	// brings, then plays until the test releases it.
	writeFile(box + "/var/dvd/vobplay",
	          "#!/bin/sh\nhead -c 1658880 /dev/zero | tr '\\0' '\\200' | dd of=/dev/fb0 bs=4096 seek=1 conv=notrunc 2>/dev/null\n"
	          "cat /dev/rc0 >/hdd/keys & reader=$!\n"
	          ": >/hdd/drawn\n"
	          "for i in $(seq 200); do [ -e /hdd/release ] && break; sleep 0.05; done\n"
	          "kill $reader\n", 0755);
	const std::string shot = "/tmp/webfilm.png";
	unlink(shot.c_str());
	writeFile(box + "/var/etc/stbhost.conf",
	          "s:/movora/bin/vobplaypath=/var/dvd\ns:/movora/settings/moviepath=/hdd/dvd\n");
	WebHost host;
	std::string error;
	ASSERT_TRUE(host.start(kToken, {"--box " + box, "--snapshot " + shot}, &error)) << error;
	httplib::Headers token = {{"X-Token", kToken}};
	auto press = [&](const char *key) { return host.client().Post("/key", token, key, "text/plain"); };
	auto logShows = [&](const std::string &text) {
		for (int i = 0; i < 200 && host.log().find(text) == std::string::npos; ++i)
			usleep(50000);
		return host.log().find(text) != std::string::npos;
	};

	ASSERT_TRUE(host.waitForScreen("Plugins", 10)) << host.log();
	ASSERT_EQ(press("OK")->status, 204);
	ASSERT_TRUE(host.waitForScreen("Film", 10)) << host.log();
	ASSERT_EQ(press("DOWN")->status, 204);
	ASSERT_TRUE(host.waitForScreen(">Film", 10));
	ASSERT_EQ(press("OK")->status, 204);
	ASSERT_TRUE(logShows("[web] the player holds")) << host.log();

	// F12 from the page writes the film's picture, as it does in the terminal.
	for (int i = 0; i < 200 && access((box + "/hdd/drawn").c_str(), F_OK) != 0; ++i)
		usleep(50000);
	auto f12 = host.client().Post("/keyboard", token, "F12", "text/plain");
	ASSERT_TRUE(f12);
	EXPECT_EQ(f12->status, 204) << f12->body;
	ASSERT_TRUE(logShows("[host] picture written")) << host.log();
	std::vector<uint32_t> film;
	ASSERT_TRUE(readPicturePng(shot, film));
	EXPECT_EQ(film[0], 0x808080u);
	EXPECT_EQ(film[576 / 2 * 720 + 720 / 2], 0x808080u);

	// The angle key, from the page's button and from its keyboard; text
	// typed into no field means nothing to the player.
	ASSERT_EQ(press("BACKSPACE")->status, 204);
	ASSERT_EQ(host.client().Post("/keyboard", token, "a", "text/plain")->status, 204);
	ASSERT_EQ(press("text \"x\"")->status, 204);
	auto toPlayer = press("EXIT");
	ASSERT_TRUE(toPlayer);
	EXPECT_EQ(toPlayer->status, 204) << toPlayer->body;
	std::string keys;
	for (int i = 0; i < 100 && keys.find("EXIT") == std::string::npos; ++i, usleep(50000))
		keys = readFile(box + "/hdd/keys");
	EXPECT_EQ(keys, "BACKSPACE\nBACKSPACE\nEXIT\n");

	writeFile(box + "/hdd/release", "");
	ASSERT_TRUE(logShows("[web] the GUI holds")) << host.log();
	// Had the player's EXIT been kept for the GUI, it would close Movora now.
	usleep(500000);
	std::string screen;
	EXPECT_TRUE(host.waitForScreen("Movie List of", 1, &screen)) << "the player's EXIT reached the GUI:\n" << screen;
	// EXIT leaves Movora; EXIT at the menu leaves the host serving.
	press("EXIT");
	EXPECT_TRUE(host.waitForScreen("Plugins", 10, &screen)) << screen;
	press("EXIT");
	EXPECT_LT(host.wait(1), 0) << host.log();
	EXPECT_TRUE(host.waitForScreen("Plugins", 5, &screen)) << screen;
}
