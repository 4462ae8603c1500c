// The web server's access rules, case by case: what a request's head may
// be, who may ask, and which connections make room for which.

#include <gtest/gtest.h>

#include "web_access.h"

namespace
{
const std::string kToken = "access-token-0123456789";

// A request that both checkShape and checkAccess let through: a GET whose Host names the loopback
// address and port 8080 it came in on. Each case changes one thing of it, so a refusal points at
// that change.
RequestFacts allowed()
{
	RequestFacts r;
	r.method = "GET";
	r.target = "/screen.txt";
	r.headerLines = 3;
	r.headerBytes = 80;
	r.host = "127.0.0.1:8080";
	r.token = kToken;
	r.localIp = "127.0.0.1";
	r.localPort = 8080;
	return r;
}
}

TEST(WebAccess, TheShapeOfARequestIsCheckedBeforeAnythingElse)
{
	// A status of 0 is a pass; any other is the refusal checkShape must give.
	struct Case { const char *what; std::function<void(RequestFacts &)> change; int status; };
	// At the default limits, a target of 4092 bytes passes and one of 4093 gets 414; 64 header
	// lines pass and 65 get 431. A length past 4096 gets 413 even when it overflows 64 bits or is
	// a 1 behind twelve zeros. A sign, a space or no digits at all get 400.
	const Case cases[] = {
		{"a plain GET", [](RequestFacts &) {}, 0},
		{"a request line of 4096 bytes", [](RequestFacts &r) { r.target = "/" + std::string(4091, 'a'); }, 0},
		{"a request line of 4097 bytes", [](RequestFacts &r) { r.target = "/" + std::string(4092, 'a'); }, 414},
		{"64 header lines", [](RequestFacts &r) { r.headerLines = 64; }, 0},
		{"65 header lines", [](RequestFacts &r) { r.headerLines = 65; }, 431},
		{"a head of 9000 bytes", [](RequestFacts &r) { r.headerBytes = 9000; }, 431},
		{"a chunked body", [](RequestFacts &r) { r.chunked = true; }, 411},
		{"a body of 4096 bytes", [](RequestFacts &r) { r.hasLength = true; r.contentLength = "4096"; }, 0},
		{"a body of 4097 bytes", [](RequestFacts &r) { r.hasLength = true; r.contentLength = "4097"; }, 413},
		{"a length of 2^64", [](RequestFacts &r) { r.hasLength = true; r.contentLength = "18446744073709551616"; }, 413},
		{"a length of 0000000000001", [](RequestFacts &r) { r.hasLength = true; r.contentLength = "0000000000001"; }, 413},
		{"a negative length", [](RequestFacts &r) { r.hasLength = true; r.contentLength = "-1"; }, 400},
		{"a length with a space", [](RequestFacts &r) { r.hasLength = true; r.contentLength = "1 2"; }, 400},
		{"an empty length", [](RequestFacts &r) { r.hasLength = true; r.contentLength = ""; }, 400},
	};
	for (const Case &c : cases)
	{
		RequestFacts r = allowed();
		c.change(r);
		Verdict v = checkShape(r, RequestLimits());
		EXPECT_EQ(v.status, c.status) << c.what << ": " << v.message;
		// Each refusal must carry a reason, and a pass none.
		EXPECT_EQ(v.message.empty(), c.status == 0) << c.what;
	}
}

TEST(WebAccess, OnlyThisServersOwnPagesWithTheTokenGetIn)
{
	// A null `says` is a pass. Otherwise the answer must be 403 with that text in its message, the
	// only thing that tells the refusals apart.
	struct Case { const char *what; std::function<void(RequestFacts &)> change; const char *says; };
	// The Host's name matches in any case, but localhost only on a loopback address. Its port must
	// be exactly 8080, so no port (80), 73616 (8080 plus 65536) and a trailing letter all fail. An
	// Origin or Sec-Fetch-Site other than this server's own fails, same-site included, and the
	// token must match whole, not by its prefix.
	const Case cases[] = {
		{"the address and port", [](RequestFacts &) {}, nullptr},
		{"localhost on loopback", [](RequestFacts &r) { r.host = "LocalHost:8080"; }, nullptr},
		{"its own page's origin", [](RequestFacts &r) { r.origin = "http://127.0.0.1:8080"; }, nullptr},
		{"a same-origin fetch", [](RequestFacts &r) { r.fetchSite = "same-origin"; }, nullptr},
		{"an IPv6 loopback bind", [](RequestFacts &r) { r.localIp = "::1"; r.host = "[::1]:8080"; }, nullptr},
		{"a dual-stack bind", [](RequestFacts &r) { r.localIp = "::ffff:127.0.0.1"; }, nullptr},
		{"localhost off loopback",
		 [](RequestFacts &r) { r.localIp = "192.168.1.5"; r.host = "localhost:8080"; }, "another host"},
		{"another name", [](RequestFacts &r) { r.host = "evil.example:8080"; }, "another host"},
		{"no port (80)", [](RequestFacts &r) { r.host = "127.0.0.1"; }, "another host"},
		{"another port", [](RequestFacts &r) { r.host = "127.0.0.1:1"; }, "another host"},
		{"a port that wraps", [](RequestFacts &r) { r.host = "127.0.0.1:73616"; }, "another host"},
		{"a port with a tail", [](RequestFacts &r) { r.host = "127.0.0.1:8080x"; }, "another host"},
		{"an unclosed bracket", [](RequestFacts &r) { r.host = "[::1:8080"; }, "another host"},
		{"no Host", [](RequestFacts &r) { r.host = ""; }, "another host"},
		{"another site's origin", [](RequestFacts &r) { r.origin = "http://evil.example"; }, "another site"},
		{"a cross-site fetch", [](RequestFacts &r) { r.fetchSite = "cross-site"; }, "another site"},
		{"a same-site fetch", [](RequestFacts &r) { r.fetchSite = "same-site"; }, "another site"},
		{"no token", [](RequestFacts &r) { r.token = ""; }, "the token is missing"},
		{"a wrong token", [](RequestFacts &r) { r.token = "access-token-0123456788"; }, "wrong token"},
		{"a token's prefix", [](RequestFacts &r) { r.token = kToken.substr(0, 10); }, "wrong token"},
	};
	for (const Case &c : cases)
	{
		RequestFacts r = allowed();
		c.change(r);
		Verdict v = checkAccess(r, kToken);
		if (!c.says)
			EXPECT_EQ(v.status, 0) << c.what << ": " << v.message;
		else
		{
			EXPECT_EQ(v.status, 403) << c.what;
			EXPECT_NE(v.message.find(c.says), std::string::npos) << c.what << ": " << v.message;
		}
	}
}

// Served on every address (0.0.0.0, ::), the page answers on the PC's
// own addresses, each by its own name, and on no other address the socket
// takes (127.0.0.2 is loopback too, but no name the PC is known by).
TEST(WebAccess, OnEveryAddressOnlyThePcsOwnAreAnswered)
{
	// The loopback address and one other address of each family.
	const std::vector<std::string> pc = {"127.0.0.1", "::1", "192.168.1.20", "2001:db8::20"};
	struct Case
	{
		const char *host, *localIp;
		bool served;
	} cases[] = {
		{"192.168.1.20:8080", "192.168.1.20", true},
		{"192.168.1.20:8080", "::ffff:192.168.1.20", true},
		{"[2001:db8::20]:8080", "2001:db8::20", true},
		{"127.0.0.1:8080", "127.0.0.1", true},
		{"localhost:8080", "127.0.0.1", true},
		{"[::1]:8080", "::1", true},
		{"127.0.0.2:8080", "127.0.0.2", false},
		{"localhost:8080", "127.0.0.2", false},
		{"192.168.1.20:8080", "127.0.0.1", false},
		{"10.0.0.7:8080", "10.0.0.7", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.host) + " on " + c.localIp);
		EXPECT_EQ(namesThisServer(c.host, c.localIp, 8080, pc), c.served);
	}
	// Without the list, the address the connection came in on decides.
	EXPECT_TRUE(namesThisServer("127.0.0.2:8080", "127.0.0.2", 8080));
}

namespace
{
// Gathers, in order, the sockets that any act it hands out is called with. The act keeps a pointer
// to this object, so it must outlive the table's calls.
struct Closed
{
	std::vector<int> sockets;
	ConnectionTable::Act act()
	{
		return [this](int socket, const std::string &) { sockets.push_back(socket); };
	}
};
}

// Waiting connections make room for newcomers, oldest first, those of the
// newcomer's own address before any other's; connections whose request is
// with the routes never do.
TEST(WebAccess, ANewConnectionClosesTheOldestWaitingOne)
{
	ConnectionTable::Limits limits;
	limits.waitingPerClient = 2;
	limits.waitingInAll = 3;
	ConnectionTable table(limits);
	auto t = ConnectionTable::Clock::now();
	auto at = [&](int s) { return t + std::chrono::seconds(s); };
	// Only the addresses of these ints are used, as the table's keys for the connections.
	int ids[8];
	Closed closed;
	// Two waiting connections are allowed per address and three in all. The numbers after the ids
	// are the sockets the acts receive.
	table.opened(&ids[0], 10, "10.0.0.1", at(0), closed.act());
	table.opened(&ids[1], 11, "10.0.0.1", at(1), closed.act());
	EXPECT_TRUE(table.serve(&ids[0]));  // with the routes: never closed to make room
	table.opened(&ids[2], 12, "10.0.0.1", at(2), closed.act());
	EXPECT_EQ(closed.sockets, std::vector<int>{}) << "one of its two waits besides the one served";
	table.opened(&ids[3], 13, "10.0.0.1", at(3), closed.act());
	EXPECT_EQ(closed.sockets, std::vector<int>{11}) << "its own oldest waiting one";
	table.closed(&ids[1]);
	// After 11 is reported closed, 12, 13 and 20 wait, three in all. 21 makes a fourth while its
	// own address has only one, so the oldest of all, 12, closes.
	table.opened(&ids[4], 20, "10.0.0.2", at(4), closed.act());
	table.opened(&ids[5], 21, "10.0.0.2", at(5), closed.act());
	EXPECT_EQ(closed.sockets, (std::vector<int>{11, 12})) << "past all waiting: the oldest of all";
	// Its waiting time now counts from its answer at 6 s, not its opening at 0 s. So when 30 needs
	// room, it is 13, opened at 3 s, that closes rather than 10.
	table.answered(&ids[0], at(6));  // waits for its next request now
	table.closed(&ids[2]);
	table.opened(&ids[6], 30, "10.0.0.3", at(7), closed.act());
	EXPECT_EQ(closed.sockets, (std::vector<int>{11, 12, 13}));
}

TEST(WebAccess, ARequestNotWholeInTimeIsNamedOnce)
{
	ConnectionTable::Limits limits;
	// Each request has 5 s from `began`, not from `opened`: b, begun at 3 s, is late only by 9 s.
	// At exactly 5 s a counts as late, and at 4.999 s nothing does.
	limits.requestSeconds = 5;
	ConnectionTable table(limits);
	auto t = ConnectionTable::Clock::now();
	int a, b, c;
	Closed closed, late;
	table.opened(&a, 1, "10.0.0.1", t, closed.act());
	table.opened(&b, 2, "10.0.0.1", t, closed.act());
	table.opened(&c, 3, "10.0.0.1", t, closed.act());
	table.began(&a, t);
	table.began(&b, t + std::chrono::seconds(3));
	table.began(&c, t);
	EXPECT_TRUE(table.serve(&c));
	table.overdue(t + std::chrono::milliseconds(4999), late.act());
	EXPECT_EQ(late.sockets, std::vector<int>{});
	table.overdue(t + std::chrono::seconds(5), late.act());
	EXPECT_EQ(late.sockets, std::vector<int>{1}) << "idle (never begun) and served ones are not late";
	table.overdue(t + std::chrono::seconds(9), late.act());
	// a, late since 5 s, is not named again at 9 s; b, 6 s past its beginning, is.
	EXPECT_EQ(late.sockets, (std::vector<int>{1, 2})) << "each named once";
}

TEST(WebAccess, TooManyRequestsAtOnceAreRefused)
{
	ConnectionTable::Limits limits;
	limits.servedPerClient = 2;
	limits.servedInAll = 3;
	ConnectionTable table(limits);
	auto t = ConnectionTable::Clock::now();
	int ids[5];
	Closed closed;
	for (int i = 0; i < 5; ++i)
		table.opened(&ids[i], i, i < 3 ? "10.0.0.1" : "10.0.0.2", t, closed.act());
	EXPECT_TRUE(table.serve(&ids[0]));
	EXPECT_TRUE(table.serve(&ids[1]));
	EXPECT_FALSE(table.serve(&ids[2])) << "its address has two with the routes";
	EXPECT_TRUE(table.serve(&ids[3]));
	EXPECT_FALSE(table.serve(&ids[4])) << "three in all";
	// Answering 0 frees a place under both limits, so 2, refused before, is served now.
	table.answered(&ids[0], t);
	EXPECT_TRUE(table.serve(&ids[2]));
}
