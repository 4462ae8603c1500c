#include "journal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <mutex>

namespace
{
// A host runs for months: keep only the newest lines in memory.
constexpr size_t kMemoryLines = 20000;
// ... and at most twice this much in the file on the box's RAM.
size_t fileBytes = 2 * 1024 * 1024;

std::deque<std::string> &memory()
{
	static std::deque<std::string> lines;
	return lines;
}

// Every thread journals: the GUI thread, the player's hand-over thread
// (its key script's steps), the front-ends' threads. The file is written
// under the same lock, so its order is the memory's.
std::mutex &guard()
{
	static std::mutex m;
	return m;
}
}

void Journal::add(const std::string &line)
{
	std::lock_guard<std::mutex> lock(guard());
	memory().push_back(line);
	if (memory().size() > kMemoryLines)
		memory().pop_front();
	const char *file = getenv(envName());
	if (!file || !*file)
		return;
	int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
	if (fd < 0)
		return;
	// One write per line, so lines of concurrent writers never mix.
	std::string whole = line + "\n";
	ssize_t n;
	do
		n = ::write(fd, whole.data(), whole.size());
	while (n < 0 && errno == EINTR);
	// Other processes append to it too (the player, the stand-ins): a
	// line of theirs that goes into the renamed file is read first, so the
	// order holds.
	rotateWhenFull(file, fd, fileBytes);
	close(fd);
}

bool rotateWhenFull(const std::string &name, int fd, size_t limit)
{
	struct stat st;
	return fstat(fd, &st) == 0 && (size_t)st.st_size >= limit && rename(name.c_str(), (name + ".1").c_str()) == 0;
}

size_t Journal::fileLimit()
{
	std::lock_guard<std::mutex> lock(guard());
	return fileBytes;
}

void Journal::setFileLimit(size_t bytes)
{
	std::lock_guard<std::mutex> lock(guard());
	fileBytes = bytes;
}

void Journal::addf(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	char *text = 0;
	int n = vasprintf(&text, fmt, ap);
	va_end(ap);
	if (n < 0)
		return;
	add(text);
	free(text);
}

std::vector<std::string> Journal::lines()
{
	std::lock_guard<std::mutex> lock(guard());
	return std::vector<std::string>(memory().begin(), memory().end());
}

std::vector<std::string> Journal::fileLines()
{
	const char *file = getenv(envName());
	if (!file || !*file)
		return lines();
	std::vector<std::string> result;
	for (const std::string &name : {std::string(file) + ".1", std::string(file)})
	{
		std::ifstream in(name);
		std::string line;
		while (std::getline(in, line))
			result.push_back(line);
	}
	return result;
}

void Journal::clear()
{
	std::lock_guard<std::mutex> lock(guard());
	memory().clear();
}
