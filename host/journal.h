#ifndef HOST_JOURNAL_H
#define HOST_JOURNAL_H

#include <stddef.h>

#include <string>
#include <vector>

// What a viewer or a test would want to check, in the order it happened:
// windows shown and hidden, message boxes, device locks, decoder, volume
// and watchdog operations, store writes, log lines, children started and
// ended. When the environment names a file (STBHOST_JOURNAL), every line is
// appended to it at once, so that a program a plug-in starts can add its
// own lines into the same order. The file lives on the box's RAM-backed
// /tmp for months: past fileLimit() bytes it is renamed to FILE.1
// (replacing the older one) and begun anew, so at most twice the limit is
// kept, the newest lines.
class Journal
{
public:
	static void add(const std::string &line);
	// printf-style; the result is one line.
	static void addf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
	// The newest lines of this process (at most 20000) since the last clear().
	static std::vector<std::string> lines();
	// The journal file's lines (this process and others; FILE.1's first),
	// or lines() when there is no file.
	static std::vector<std::string> fileLines();
	static void clear();
	static const char *envName() { return "STBHOST_JOURNAL"; }
	// The size at which the file is rotated (tests make it small).
	static size_t fileLimit();
	static void setFileLimit(size_t bytes);
};

// The one way a file that grows for months is kept bounded (the journal,
// the host's log): once the file open on `fd` under `name` has reached
// `limit` bytes, `name` is renamed to NAME.1, which replaces the older one
// in one step, so at most about twice the limit is kept, the newest bytes.
// True when it was renamed: the writer opens `name` anew for what follows.
bool rotateWhenFull(const std::string &name, int fd, size_t limit);

#endif
