// The web server's limits, met before the token is checked: what a client
// without the token can send, how long it may take and how many
// connections it may hold, and the Host and token rules.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "repeated_lines.h"
#include "web_host.h"

namespace
{
const std::string kToken = "limits-token-0123456789";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
	return std::chrono::duration<double>(Clock::now() - start).count();
}

int connectTo(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons((uint16_t)port);
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (connect(fd, (sockaddr *)&to, sizeof to) != 0)
	{
		close(fd);
		return -1;
	}
	return fd;
}

// Sends `request` on a new connection and reads until the server closes it
// or `seconds` pass.
std::string exchange(int port, const std::string &request, double seconds = 10)
{
	int fd = connectTo(port);
	if (fd < 0)
		return "(no connection)";
	if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0)
	{
	}
	std::string got;
	auto start = Clock::now();
	char buf[4096];
	while (secondsSince(start) < seconds)
	{
		pollfd p{fd, POLLIN, 0};
		if (poll(&p, 1, 100) <= 0)
			continue;
		ssize_t n = recv(fd, buf, sizeof buf, 0);
		if (n <= 0)
			break;
		got.append(buf, (size_t)n);
	}
	close(fd);
	return got;
}

long rssKiB(pid_t pid)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(in, line))
		if (line.compare(0, 6, "VmRSS:") == 0)
			return atol(line.c_str() + 6);
	return -1;
}

class WebLimitsTest : public BoxTest
{
protected:
	WebHost host;
	std::string self;

	void SetUp() override
	{
		BoxTest::SetUp();
		std::string error;
		ASSERT_TRUE(host.start(kToken, {}, &error)) << error;
		ASSERT_TRUE(host.waitForScreen("Plugins", 10)) << host.log();
		self = "127.0.0.1:" + std::to_string(host.port());
	}

	std::string get(const std::string &path, const std::string &hostHeader)
	{
		return exchange(host.port(), "GET " + path + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nX-Token: " + kToken +
		                                 "\r\nConnection: close\r\n\r\n");
	}

	// The time a normal request with the token takes to be answered.
	double timedScreenText(int *status)
	{
		auto start = Clock::now();
		httplib::Client c = host.client();
		auto res = c.Get("/screen.txt", {{"X-Token", kToken}});
		*status = res ? res->status : -1;
		return secondsSince(start);
	}
};
}

// What no client may send: each is answered at once with its status and
// the connection closed; the page goes on.
TEST_F(WebLimitsTest, RefusesOversizedOrUnframedRequestsAtOnce)
{
	std::string head = "POST /key HTTP/1.1\r\nHost: " + self + "\r\n";
	std::string manyLines;
	for (int i = 0; i < 100; ++i)
		manyLines += "X-Line-" + std::to_string(i) + ": x\r\n";
	struct Case { const char *what; std::string request; const char *status; };
	const Case cases[] = {
		{"a negative Content-Length", head + "Content-Length: -1\r\n\r\n", "HTTP/1.1 400"},
		{"a Content-Length of 2^64", head + "Content-Length: 18446744073709551616\r\n\r\n", "HTTP/1.1 413"},
		{"a Content-Length over 4 KiB", head + "Content-Length: 4097\r\n\r\n", "HTTP/1.1 413"},
		{"a chunked body", head + "Transfer-Encoding: chunked\r\n\r\n2\r\nOK\r\n0\r\n\r\n", "HTTP/1.1 411"},
		// Which of two lengths frames the body is what a smuggled request
		// lives on; even equal ones are refused, as no honest client sends two.
		{"two different Content-Lengths", head + "Content-Length: 2\r\nContent-Length: 40\r\n\r\nOK", "HTTP/1.1 400"},
		{"two equal Content-Lengths", head + "Content-Length: 2\r\ncontent-length: 2\r\n\r\nOK", "HTTP/1.1 400"},
		{"a request line of 5000 bytes", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414"},
		{"100 header lines", "GET / HTTP/1.1\r\n" + manyLines + "\r\n", "HTTP/1.1 431"},
		{"a header line of 9000 bytes", "GET / HTTP/1.1\r\nX-Big: " + std::string(9000, 'b') + "\r\n\r\n",
		 "HTTP/1.1 431"},
	};
	for (const Case &c : cases)
	{
		auto start = Clock::now();
		std::string answer = exchange(host.port(), c.request);
		EXPECT_EQ(answer.substr(0, 12), c.status) << c.what << ":\n" << answer;
		EXPECT_LT(secondsSince(start), 3) << c.what << ": answered only when a timeout ran out";
	}
	int status;
	timedScreenText(&status);
	EXPECT_EQ(status, 200);
	// The log reaches its file through the host's output cleaner, a moment
	// after the answer.
	for (int i = 0; i < 100 && host.log().find("refused 413 to 127.0.0.1") == std::string::npos; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_NE(host.log().find("refused 413 to 127.0.0.1"), std::string::npos) << "refusals are logged:\n" << host.log();
}

// A client that sends header lines without end costs bounded memory, and it
// comes back afterwards.
TEST_F(WebLimitsTest, AHeaderFloodCostsBoundedMemory)
{
	long before = rssKiB(host.pid());
	ASSERT_GT(before, 0);
	std::string lines;
	for (int i = 0; i < 1024; ++i)
		lines += "X-Flood-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
	long peak = before;
	size_t sent = 0;
	std::vector<std::thread> clients;
	std::mutex mutex;
	auto start = Clock::now();
	for (int c = 0; c < 4; ++c)
		clients.emplace_back([&] {
			// Each client sends up to 64 MB, reconnecting whenever the
			// server closes on it.
			size_t mine = 0;
			while (mine < (64u << 20) && secondsSince(start) < 20)
			{
				int fd = connectTo(host.port());
				if (fd < 0)
					break;
				std::string first = "GET / HTTP/1.1\r\n";
				send(fd, first.data(), first.size(), MSG_NOSIGNAL);
				ssize_t n;
				while (mine < (64u << 20) && (n = send(fd, lines.data(), lines.size(), MSG_NOSIGNAL)) > 0)
					mine += (size_t)n;
				close(fd);
			}
			std::lock_guard<std::mutex> lock(mutex);
			sent += mine;
		});
	while (secondsSince(start) < 20)
	{
		peak = std::max(peak, rssKiB(host.pid()));
		bool running = false;
		{
			std::lock_guard<std::mutex> lock(mutex);
			running = sent < 4 * (64u << 20);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		if (!running)
			break;
	}
	for (std::thread &t : clients)
		t.join();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	long after = rssKiB(host.pid());
	printf("header flood: %zu MB sent; RSS %ld KiB before, %ld KiB at most, %ld KiB after\n", sent >> 20, before, peak,
	       after);
	EXPECT_GT(sent, 16u << 20) << "the flood did not run";
	EXPECT_LT(peak - before, 48 * 1024) << "the flood's memory is bounded";
	EXPECT_LT(after - before, 24 * 1024) << "and it comes back";
	int status;
	timedScreenText(&status);
	EXPECT_EQ(status, 200);
}

// 300 idle connections and 16 that send a header byte now and then do not
// keep a normal request waiting.
TEST_F(WebLimitsTest, IdleAndSlowClientsDoNotLockOutTheViewer)
{
	std::vector<int> idle, slow;
	for (int i = 0; i < 300; ++i)
	{
		int fd = connectTo(host.port());
		ASSERT_GE(fd, 0) << "connection " << i;
		idle.push_back(fd);
	}
	for (int i = 0; i < 16; ++i)
	{
		int fd = connectTo(host.port());
		ASSERT_GE(fd, 0);
		send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
		slow.push_back(fd);
	}
	double worst = 0;
	for (int round = 0; round < 3; ++round)
	{
		for (int fd : slow)
			send(fd, "X", 1, MSG_NOSIGNAL);
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		int status;
		double took = timedScreenText(&status);
		EXPECT_EQ(status, 200) << "round " << round;
		worst = std::max(worst, took);
	}
	printf("under 300 idle and 16 slow connections: a GET took %.1f ms at most\n", worst * 1000);
	EXPECT_LT(worst, 1.0);
	for (int fd : idle)
		close(fd);
	for (int fd : slow)
		close(fd);
}

// A request that names another host (a rebound name of another site) is
// refused even with the token; this server's address and, on loopback,
// localhost are served.
TEST_F(WebLimitsTest, AnswersOnlyRequestsAddressedToItself)
{
	std::string port = std::to_string(host.port());
	struct Case { std::string hostHeader; const char *status; };
	const Case cases[] = {
		{self, "HTTP/1.1 200"},
		{"localhost:" + port, "HTTP/1.1 200"},
		{"LocalHost:" + port, "HTTP/1.1 200"},
		{"evil.example:" + port, "HTTP/1.1 403"},
		{"127.0.0.1", "HTTP/1.1 403"},  // port 80 is not this one
		{"127.0.0.1:1", "HTTP/1.1 403"},
		{"127.0.0.2:" + port, "HTTP/1.1 403"},
		{"127.0.0.1:" + port + "x", "HTTP/1.1 403"},
		{"", "HTTP/1.1 403"},
	};
	for (const Case &c : cases)
	{
		std::string answer = get("/screen.txt", c.hostHeader);
		EXPECT_EQ(answer.substr(0, 12), c.status) << "Host: " << c.hostHeader << "\n" << answer;
	}
	std::string refused = get("/screen.txt", "evil.example:" + port);
	EXPECT_NE(refused.find("refused: the request is addressed to another host"), std::string::npos) << refused;
}

// A page of another site that sends no Origin (an older browser, a plain
// form) still names itself in the Referer: refused like a foreign Origin,
// even with the token; the page's own Referer goes on.
TEST_F(WebLimitsTest, APostFromAnotherSitesPageIsRefusedByItsReferer)
{
	struct Case { std::string referer; const char *status; };
	const Case cases[] = {
		{"http://evil.example/remote.html", "HTTP/1.1 403"},
		{"http://" + self + ".evil.example/", "HTTP/1.1 403"},
		{"http://" + self + "@evil.example/", "HTTP/1.1 403"},
		{"https://" + self + "/", "HTTP/1.1 403"},
		{"http://" + self + "/?token=" + kToken, "HTTP/1.1 204"},
		{"http://" + self, "HTTP/1.1 204"},
	};
	for (const Case &c : cases)
	{
		std::string answer = exchange(host.port(), "POST /key HTTP/1.1\r\nHost: " + self + "\r\nX-Token: " + kToken +
		                                               "\r\nReferer: " + c.referer +
		                                               "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nDOWN");
		EXPECT_EQ(answer.substr(0, 12), c.status) << "Referer: " << c.referer << "\n" << answer;
		if (answer.compare(0, 12, "HTTP/1.1 403") == 0)
		{
			EXPECT_NE(answer.find("refused: the request comes from another site's page"), std::string::npos) << answer;
		}
	}
}

// A client that asks again and again with a wrong token leaves a line and
// its count a window in the log, not a line a request, and every request
// is still accounted for.
TEST_F(WebLimitsTest, AFloodOfWrongTokensLeavesAFewLinesInTheLog)
{
	const std::string refused = "GET /screen.txt 403: refused: wrong token";
	auto linesAndCount = [&](size_t *lines) {
		std::string log = host.log();
		size_t count = 0;
		*lines = 0;
		for (size_t at = log.find(refused); at != std::string::npos; at = log.find(refused, at + 1))
		{
			++*lines;
			size_t end = log.find('\n', at);
			std::string rest = log.substr(at + refused.size(), end - at - refused.size());
			count += rest.compare(0, 2, " (") == 0 ? strtoul(rest.c_str() + 2, 0, 10) : 1;
		}
		return count;
	};
	const size_t requests = 1000;
	auto start = Clock::now();
	for (size_t i = 0; i < requests; ++i)
	{
		std::string answer = exchange(host.port(), "GET /screen.txt HTTP/1.1\r\nHost: " + self +
		                                               "\r\nX-Token: wrong-token-0123456789\r\nConnection: close\r\n\r\n");
		ASSERT_EQ(answer.substr(0, 12), "HTTP/1.1 403") << answer;
	}
	double seconds = secondsSince(start);
	// The last window's count comes once the window has passed.
	size_t lines = 0, count = 0;
	for (int i = 0; i < 600 && (count = linesAndCount(&lines)) < requests; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(count, requests) << host.log();
	// Whatever the machine's speed: a window at least every window's
	// length, each with its first line and its count.
	double windows = seconds / std::chrono::duration<double>(RepeatedLines::defaultWindow).count() + 1;
	EXPECT_LE(lines, (size_t)(2 * windows) + 2) << requests << " requests in " << seconds << " s";
	int status;
	timedScreenText(&status);
	EXPECT_EQ(status, 200);
}

// A connection carries several requests, sent one after the other or at once.
TEST_F(WebLimitsTest, OneConnectionCarriesSeveralRequests)
{
	std::string one = "GET /screen.txt HTTP/1.1\r\nHost: " + self + "\r\nX-Token: " + kToken + "\r\n\r\n";
	std::string answer = exchange(host.port(), one + one + one.substr(0, one.size() - 2) + "Connection: close\r\n\r\n");
	size_t count = 0;
	for (size_t at = 0; (at = answer.find("HTTP/1.1 200", at)) != std::string::npos; ++at)
		++count;
	EXPECT_EQ(count, 3u) << answer;
}

// Browsers keep their connections open: a few clients making many requests
// each are all answered, and none of their connections counts as waiting
// once its request has gone on (so none is closed to make room).
TEST_F(WebLimitsTest, ManyRequestsOverKeptAliveConnectionsAreAllAnswered)
{
	std::atomic<int> answered{0};
	std::vector<std::thread> clients;
	for (int c = 0; c < 4; ++c)
		clients.emplace_back([&] {
			httplib::Client client = host.client();
			client.set_keep_alive(true);
			for (int i = 0; i < 150; ++i)
			{
				auto res = client.Get("/screen.txt", {{"X-Token", kToken}});
				if (res && res->status == 200)
					++answered;
			}
		});
	for (std::thread &t : clients)
		t.join();
	EXPECT_EQ(answered, 600);
	EXPECT_EQ(host.log().find("to make room"), std::string::npos) << host.log();
}

TEST_F(BoxTest, TheWebHostRefusesAShortToken)
{
	WebHost host;
	std::string error;
	EXPECT_FALSE(host.start("short-token", {}, &error));
	EXPECT_NE(error.find("--web-token needs at least 16 characters"), std::string::npos) << error;
}
