// The web server's lines on their way to the log, on a made-up clock: a
// flood leaves a few lines, and every line of it is still accounted for.

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "repeated_lines.h"

namespace
{
using Clock = RepeatedLines::Clock;
using std::chrono::milliseconds;

// How many lines `written` stands for: one each, or the N of a summary's
// "(N more like it)" or of the other kinds' count.
size_t accountedFor(const std::vector<std::string> &written)
{
	size_t total = 0;
	for (const std::string &line : written)
	{
		size_t more = line.rfind(" (");
		if (line.compare(0, 8, "... and ") == 0)
			total += strtoul(line.c_str() + 8, 0, 10);
		else if (more != std::string::npos && line.size() > 14 && line.compare(line.size() - 14, 14, " more like it)") == 0)
			total += strtoul(line.c_str() + more + 2, 0, 10);
		else
			++total;
	}
	return total;
}

void append(std::vector<std::string> *to, const std::vector<std::string> &lines)
{
	to->insert(to->end(), lines.begin(), lines.end());
}
}

// 10000 lines in 10 s, a line a millisecond, as a client asking again and
// again: a line and its summary a window; the other kinds' flood is held
// to the kinds a window as well. Nothing is lost from the count.
TEST(RepeatedLinesTest, AFloodLeavesAFewLinesAndCountsTheRest)
{
	struct Case
	{
		const char *what;
		bool varied;     // each line differs (a client varying its requests)
		size_t atMost;   // lines written in 10 s: 10 windows, 11 with the edges
	};
	const Case cases[] = {
		{"the same line", false, 2 * 11},
		{"lines all different", true, (4 + 1) * 11},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		RepeatedLines lines(std::chrono::seconds(1), 4);
		Clock::time_point now;
		std::vector<std::string> written;
		for (int i = 0; i < 10000; ++i)
		{
			now += milliseconds(1);
			append(&written, lines.add(c.varied ? "GET /" + std::to_string(i) + " 403: refused: wrong token"
			                                    : "GET /screen.txt 403: refused: wrong token",
			                           now));
		}
		append(&written, lines.due(now + std::chrono::seconds(1)));
		EXPECT_LE(written.size(), c.atMost);
		EXPECT_GE(written.size(), 10u);
		EXPECT_EQ(accountedFor(written), 10000u);
		EXPECT_TRUE(lines.rest().empty()) << "every window was closed";
	}
}

// The order a reader of the log sees: the first line at once, the count
// once its window has passed (asked for, or before the next line), and the
// same line after a quiet window written again.
TEST(RepeatedLinesTest, TheCountFollowsItsWindow)
{
	RepeatedLines lines(std::chrono::seconds(1));
	Clock::time_point t0;
	const std::string wrong = "GET /screen.txt 403: refused: wrong token", other = "POST /key 204 OK";
	EXPECT_EQ(lines.add(wrong, t0), std::vector<std::string>{wrong});
	EXPECT_TRUE(lines.add(wrong, t0 + milliseconds(100)).empty());
	EXPECT_TRUE(lines.add(wrong, t0 + milliseconds(200)).empty());
	EXPECT_EQ(lines.add(other, t0 + milliseconds(300)), std::vector<std::string>{other}) << "another line is written";
	EXPECT_TRUE(lines.due(t0 + milliseconds(999)).empty()) << "the window has not passed";
	EXPECT_EQ(lines.due(t0 + milliseconds(1000)), std::vector<std::string>{wrong + " (2 more like it)"});
	// A line that came once leaves no summary.
	EXPECT_TRUE(lines.due(t0 + milliseconds(1300)).empty());
	EXPECT_EQ(lines.add(wrong, t0 + milliseconds(1500)), std::vector<std::string>{wrong});
	EXPECT_TRUE(lines.add(wrong, t0 + milliseconds(1600)).empty());
	// The next line after the window brings the summary first.
	EXPECT_EQ(lines.add(wrong, t0 + milliseconds(2600)),
	          (std::vector<std::string>{wrong + " (1 more like it)", wrong}));
	EXPECT_TRUE(lines.add(wrong, t0 + milliseconds(2700)).empty());
	// At the server's stop what is counted is told without waiting.
	EXPECT_EQ(lines.rest(), std::vector<std::string>{wrong + " (1 more like it)"});
}
