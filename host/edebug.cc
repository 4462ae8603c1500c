#include "edebug.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <utility>

#include "journal.h"
#include "visible_text.h"

namespace
{
// Any thread may log (the GUI thread, the player's hand-over thread, the
// front-ends' threads); the buffer is taken under this lock. It is never
// held while the journal's own lock is taken.
std::mutex &bufferLock()
{
	static std::mutex m;
	return m;
}

std::string &pending()
{
	static std::string buffer;
	static bool registered = atexit(eDebugFlush) == 0;
	(void)registered;
	return buffer;
}

void flushLocked()
{
	std::string &out = pending();
	if (out.empty())
		return;
	fwrite(out.data(), 1, out.size(), stderr);
	fflush(stderr);
	out.clear();
}

// Asked once per thread: a list logs a line per row, and two system calls
// a line were a good part of its cost.
bool onMainThread()
{
	static thread_local const bool main = gettid() == getpid();
	return main;
}

// One log line: to stderr and to the journal, without its trailing newlines.
void logLine(const char *kind, const char *fmt, va_list ap)
{
	// Most lines fit the stack: formatted there, then copied once.
	char shortLine[512];
	va_list again;
	va_copy(again, ap);
	int n = vsnprintf(shortLine, sizeof shortLine, fmt, ap);
	if (n < 0)
	{
		va_end(again);
		return;
	}
	std::string line;
	if ((size_t)n < sizeof shortLine)
		line.assign(shortLine, (size_t)n);
	else
	{
		line.resize((size_t)n);
		vsnprintf(&line[0], (size_t)n + 1, fmt, again);
	}
	va_end(again);
	while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
		line.pop_back();
	// Labels, file names and fields go into log lines: no escape sequence
	// of theirs may reach the terminal that shows the log.
	line = visibleText(std::move(line));
	{
		std::lock_guard<std::mutex> lock(bufferLock());
		std::string &out = pending();
		out += "[stbhost] ";
		if (*kind == 'f')
			out += "FATAL: ";
		out += line;
		out += '\n';
		// Only the GUI thread (the main one) flushes after each loop round;
		// a line of another thread goes out at once, as the GUI thread may
		// be waiting in a player's system() meanwhile.
		if (out.size() >= 16384 || *kind == 'f' || !onMainThread())
			flushLocked();
	}
	Journal::add(std::string(kind) + " " + line);
}
}

void eDebugFlush()
{
	std::lock_guard<std::mutex> lock(bufferLock());
	flushLocked();
}

void eDebug(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	logLine("debug", fmt, ap);
	va_end(ap);
}

void eFatal(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	logLine("fatal", fmt, ap);
	va_end(ap);
}
