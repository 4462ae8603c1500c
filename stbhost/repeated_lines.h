#ifndef STBHOST_REPEATED_LINES_H
#define STBHOST_REPEATED_LINES_H

#include <stddef.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The web server's lines on their way to the log, so that no client can
// fill it by asking again and again (a flood of wrong tokens wrote a line
// each): a line that was written less than `window` ago is counted, not
// written, and once its window has passed one line tells how many more
// like it came. At most `kinds` different lines are written in a window;
// the others are only counted as well, so a client that varies its
// requests is bounded too. The clock is the caller's (the tests' is
// made up). Any thread; one mutex, a leaf.
class RepeatedLines
{
public:
	using Clock = std::chrono::steady_clock;
	static constexpr Clock::duration defaultWindow = std::chrono::seconds(1);

	explicit RepeatedLines(Clock::duration window = defaultWindow, size_t kinds = 16)
		: window_(window), kinds_(kinds)
	{
	}

	// The lines to write for `line` at `now`: the summaries of windows
	// that have passed, and the line itself unless it is counted.
	std::vector<std::string> add(const std::string &line, Clock::time_point now);
	// The summaries of the windows that have passed by `now` (the server
	// asks a few times a second, so a flood's count comes without a next
	// line).
	std::vector<std::string> due(Clock::time_point now);
	// Every summary still open, the windows' ends not waited for (the
	// server stops).
	std::vector<std::string> rest();

	// A summary's end: "LINE (N more like it)".
	static std::string summary(const std::string &line, size_t more);

private:
	struct Seen
	{
		Clock::time_point since;
		size_t more = 0;
	};
	Clock::duration window_;
	size_t kinds_;
	std::mutex mutex_;
	std::map<std::string, Seen> seen_;
	Clock::time_point othersSince;
	size_t others_ = 0;

	void closeWindows(Clock::time_point now, bool all, std::vector<std::string> *out);
};

#endif
