#include "keyscript.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ewidget.h"
#include "keynames.h"

namespace
{
// How long a wait without its own time waits: 10 s, or what
// STBHOST_SCRIPT_WAIT says (the tests set a bound only a hang reaches, as a
// sanitizer's build on a busy machine is many times slower).
double defaultWaitSeconds()
{
	const char *text = getenv("STBHOST_SCRIPT_WAIT");
	char *end = 0;
	double seconds = text && *text ? strtod(text, &end) : 0;
	return text && *text && !*end && seconds > 0 && seconds <= 3600 ? seconds : 10;
}


const int maxExitKeys = 50;

double nowSeconds()
{
	using namespace std::chrono;
	return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string trim(const std::string &s)
{
	size_t b = s.find_first_not_of(" \t\r\n");
	if (b == std::string::npos)
		return std::string();
	size_t e = s.find_last_not_of(" \t\r\n");
	return s.substr(b, e - b + 1);
}

// Reads a double-quoted string at s[pos] (escapes \" \\ \n \t); on success
// pos is after the closing quote.
bool readQuoted(const std::string &s, size_t &pos, std::string *out)
{
	if (pos >= s.size() || s[pos] != '"')
		return false;
	out->clear();
	for (size_t i = pos + 1; i < s.size(); ++i)
	{
		char c = s[i];
		if (c == '"')
		{
			pos = i + 1;
			return true;
		}
		if (c == '\\' && i + 1 < s.size())
		{
			c = s[++i];
			c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
		}
		*out += c;
	}
	return false;
}

// The target of a script that is not attached: keys go nowhere, the
// screen is empty and no window is shown.
struct NoTarget : KeyScriptTarget
{
	void deliverKey(int) override {}
	std::string screenText() const override { return std::string(); }
	bool anyWindowShown() const override { return false; }
	void closeTopWindow() override {}
} noTarget;

} // namespace

KeyScriptTarget &KeyScript::target() const
{
	return target_ ? *target_ : noTarget;
}

bool KeyScript::parse(const std::string &text, std::string *error)
{
	std::istringstream in(text);
	std::string line;
	int number = 0;
	while (std::getline(in, line))
	{
		++number;
		std::string why;
		if (!parseLine(line, &why))
		{
			if (error)
				*error = "line " + std::to_string(number) + ": " + why;
			return false;
		}
	}
	return true;
}

bool KeyScript::load(const std::string &path, std::string *error)
{
	std::ifstream in(path);
	if (!in)
	{
		if (error)
			*error = "cannot read " + path;
		return false;
	}
	std::stringstream all;
	all << in.rdbuf();
	return parse(all.str(), error);
}

void KeyScript::add(const std::string &line)
{
	std::string why;
	if (!parseLine(line, &why))
		errors_.push_back(why);
}

bool KeyScript::keysOfLine(const std::string &line, std::vector<int> *keys, std::string *error)
{
	KeyScript one;
	if (line.find_first_of("\r\n") != std::string::npos)
	{
		*error = "one key or text per line";
		return false;
	}
	if (!one.parseLine(line, error))
		return false;
	if (one.steps_.size() != 1 || (one.steps_[0].kind != "key" && one.steps_[0].kind != "text"))
	{
		*error = "expected a key name or text \"...\": " + line;
		return false;
	}
	const Step &st = one.steps_[0];
	keys->clear();
	if (st.kind == "key")
		keys->push_back(st.key);
	else
		for (unsigned char c : st.text)
			keys->push_back(c);
	return true;
}

bool KeyScript::parseLine(const std::string &raw, std::string *error)
{
	std::string line = trim(raw);
	if (line.empty() || line[0] == '#')
		return true;
	size_t space = line.find_first_of(" \t");
	std::string word = line.substr(0, space);
	std::string rest = space == std::string::npos ? std::string() : trim(line.substr(space));
	Step step;
	step.line = line;
	int key = keyFromName(word);
	if (key >= 0 && rest.empty())
	{
		step.kind = "key";
		step.key = key;
	}
	else if (word == "screen" && rest.empty())
		step.kind = "screen";
	else if (word == "snapshot")
	{
		size_t pos = 0;
		if (!rest.empty() && rest[0] == '"')
		{
			if (!readQuoted(rest, pos, &step.text) || !trim(rest.substr(pos)).empty())
			{
				*error = "expected one file name: " + line;
				return false;
			}
		}
		else
			step.text = rest;
		if (step.text.empty())
		{
			*error = "snapshot needs a file name: " + line;
			return false;
		}
		step.kind = "snapshot";
	}
	else if (word == "sleep")
	{
		char *end = 0;
		step.seconds = strtod(rest.c_str(), &end);
		if (rest.empty() || *end || !(step.seconds >= 0) || step.seconds > 86400)
		{
			*error = "sleep needs the seconds (0 to 86400): " + line;
			return false;
		}
		step.kind = "sleep";
	}
	else if (word == "text" || word == "wait")
	{
		size_t pos = 0;
		if (!readQuoted(rest, pos, &step.text))
		{
			*error = "expected a quoted text: " + line;
			return false;
		}
		std::string tail = trim(rest.substr(pos));
		step.kind = word;
		step.seconds = defaultWaitSeconds();
		if (!tail.empty())
		{
			char *end = 0;
			double seconds = strtod(tail.c_str(), &end);
			if (word != "wait" || *end || !(seconds >= 0))
			{
				*error = "unexpected after the text: " + line;
				return false;
			}
			step.seconds = seconds;
		}
	}
	else
	{
		*error = "unknown step: " + line;
		return false;
	}
	steps_.push_back(step);
	return true;
}

bool KeyScript::finished() const
{
	return next_ >= steps_.size();
}

int KeyScript::delayMs() const
{
	if (reportPending_)
		return 0;
	if (next_ < steps_.size() && steps_[next_].kind == "sleep" && waitStarted_ >= 0)
	{
		double left = waitStarted_ + steps_[next_].seconds - nowSeconds();
		return left > 0 ? (int)(left * 1000) + 1 : 0;
	}
	if (next_ < steps_.size())
		return steps_[next_].kind == "wait" ? recheckMs : 0;
	return target().anyWindowShown() ? 0 : -1;
}

void KeyScript::report(size_t index)
{
	pendingStep_ = index;
	reportPending_ = true;
}

void KeyScript::flushReport()
{
	if (!reportPending_)
		return;
	reportPending_ = false;
	if (onStep)
		onStep(steps_[pendingStep_].line, target().screenText());
}

bool KeyScript::step()
{
	KeyScriptTarget &host = target();
	if (reportPending_)
	{
		// Reported a round later, so that the report shows what the key
		// brought: a window it opened runs its own loop, a window it closed
		// has been hidden by then.
		flushReport();
		return true;
	}
	if (next_ < steps_.size())
	{
		Step st = steps_[next_];
		if (st.kind == "wait" || st.kind == "sleep")
		{
			// Both hold the script up for a time; a wait ends early when the
			// screen shows its text.
			double now = nowSeconds();
			if (waitStarted_ < 0)
				waitStarted_ = now;
			bool seen = st.kind == "wait" && host.screenText().find(st.text) != std::string::npos;
			bool over = now - waitStarted_ >= st.seconds;
			if (!seen && !over)
				return false;
			if (st.kind == "wait" && !seen)
			{
				char secs[32];
				snprintf(secs, sizeof secs, "%g", st.seconds);
				errors_.push_back("wait \"" + st.text + "\" timed out after " + secs + " s");
			}
			waitStarted_ = -1;
			report(next_++);
			flushReport();
			return true;
		}
		// Everything is settled before the key goes in: the key may run a
		// modal window whose loop runs the following steps.
		size_t index = next_++;
		report(index);
		if (st.kind == "snapshot")
		{
			std::string why = "pictures are not available in this build";
			if (!onSnapshot || !onSnapshot(st.text, &why))
				errors_.push_back("snapshot " + st.text + ": " + why);
		}
		else if (st.kind == "key")
			host.deliverKey(st.key);
		else if (st.kind == "text")
			for (unsigned char c : st.text)
				host.deliverKey(c);
		return true;
	}
	if (!host.anyWindowShown())
		return false;
	if (unwinding_ == 0)
		errors_.push_back("script ended with windows open");
	if (unwinding_ < maxExitKeys)
	{
		++unwinding_;
		host.deliverKey(KEY_EXIT);
	}
	else
	{
		// EXIT did not get them all closed: close the top one by force.
		++unwinding_;
		host.closeTopWindow();
	}
	return true;
}

std::vector<std::string> KeyScript::snapshotFiles() const
{
	std::vector<std::string> files;
	for (const Step &st : steps_)
		if (st.kind == "snapshot")
			files.push_back(st.text);
	return files;
}
