/*
 * Implements RepeatedLines' three calls. add, due and rest each take the mutex and call
 * closeWindows, which emits a summary for every expired window and forgets that line. A line seen
 * again after its window has closed is therefore written anew.
 */
#include "repeated_lines.h"

std::string RepeatedLines::summary(const std::string &line, size_t more)
{
	return line + " (" + std::to_string(more) + " more like it)";
}

void RepeatedLines::closeWindows(Clock::time_point now, bool all, std::vector<std::string> *out)
{
	for (auto it = seen_.begin(); it != seen_.end();)
		if (all || now - it->second.since >= window_)
		{
			// A line that came only once leaves no summary.
			if (it->second.more > 0)
				out->push_back(summary(it->first, it->second.more));
			it = seen_.erase(it);
		}
		else
			++it;
	// All lines counted as other kinds share one window, starting from the first of them.
	if (others_ > 0 && (all || now - othersSince >= window_))
	{
		out->push_back("... and " + std::to_string(others_) + " more lines of other kinds, not written");
		others_ = 0;
	}
}

std::vector<std::string> RepeatedLines::add(const std::string &line, Clock::time_point now)
{
	std::vector<std::string> out;
	std::lock_guard<std::mutex> lock(mutex_);
	closeWindows(now, false, &out);
	auto it = seen_.find(line);
	if (it != seen_.end())
		++it->second.more;
	else if (seen_.size() >= kinds_)
	{
		// othersSince is set only for the first counted line after a reset, so later ones don't
		// extend the window.
		if (others_++ == 0)
			othersSince = now;
	}
	else
	{
		seen_[line].since = now;
		out.push_back(line);
	}
	return out;
}

std::vector<std::string> RepeatedLines::due(Clock::time_point now)
{
	std::vector<std::string> out;
	std::lock_guard<std::mutex> lock(mutex_);
	closeWindows(now, false, &out);
	return out;
}

std::vector<std::string> RepeatedLines::rest()
{
	std::vector<std::string> out;
	std::lock_guard<std::mutex> lock(mutex_);
	// With `all` set the time is not consulted, so a default time point is enough.
	closeWindows(Clock::time_point(), true, &out);
	return out;
}
