#include "own_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace
{
void tellOnce(const std::string &path, const struct stat &st, bool *told)
{
	if (*told)
		return;
	*told = true;
	fprintf(stderr, "vobplay: %s is %s, not a file: left alone\n", path.c_str(), unlikeAFile(st));
}
}

const char *unlikeAFile(const struct stat &st)
{
	if (S_ISREG(st.st_mode))
		return "";
	if (S_ISFIFO(st.st_mode))
		return "a FIFO";
	if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
		return "a device";
	if (S_ISDIR(st.st_mode))
		return "a folder";
	if (S_ISSOCK(st.st_mode))
		return "a socket";
	return "something other than a file";
}

bool readOwnFile(const std::string &path, std::vector<std::string> *lines, bool *told)
{
	lines->clear();
	// Looked at before it is opened, so that no device is even opened;
	// and what was opened is looked at again, as the name may have been
	// swapped in between. Opening a FIFO without a writer does not wait
	// when it is non-blocking, and a regular file's reads never do.
	struct stat st;
	if (stat(path.c_str(), &st) < 0)
		return false;
	if (!S_ISREG(st.st_mode))
	{
		tellOnce(path, st, told);
		return false;
	}
	int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	if (fd < 0)
		return false;
	if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode))
	{
		tellOnce(path, st, told);
		close(fd);
		return false;
	}
	// One byte past the bound tells whether there is more.
	std::string text(ownFileBytes + 1, '\0');
	size_t got = 0;
	while (got < text.size())
	{
		ssize_t n = read(fd, &text[got], text.size() - got);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		got += (size_t)n;
	}
	close(fd);
	const bool cut = got > ownFileBytes;
	text.resize(cut ? ownFileBytes : got);
	if (cut)
	{
		// The piece of a line the bound cut through goes with the rest.
		size_t end = text.rfind('\n');
		text.resize(end == std::string::npos ? 0 : end + 1);
		fprintf(stderr, "vobplay: %s is longer than %zu bytes: the rest is skipped\n", path.c_str(), ownFileBytes);
	}
	bool longLineTold = false;
	for (size_t at = 0; at < text.size();)
	{
		size_t end = text.find('\n', at);
		if (end == std::string::npos)
			end = text.size();
		if (end - at > ownLineBytes)
		{
			if (!longLineTold)
				fprintf(stderr, "vobplay: %s: a line longer than %zu bytes is skipped\n", path.c_str(), ownLineBytes);
			longLineTold = true;
		}
		else
			lines->push_back(text.substr(at, end - at));
		at = end + 1;
	}
	return true;
}

bool writeOwnFile(const std::string &path, const std::string &text, bool *told)
{
	struct stat st;
	if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
	{
		tellOnce(path, st, told);
		return false;
	}
	// The file aside is always made anew: whatever stood under its name (a
	// link to another file, a FIFO) is removed, not written through; should
	// something be put there again meanwhile, the write is given up.
	const std::string temp = path + ".new";
	unlink(temp.c_str());
	int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
	if (fd < 0)
	{
		fprintf(stderr, "vobplay: cannot write %s\n", temp.c_str());
		return false;
	}
	bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size() && fsync(fd) == 0;
	ok = close(fd) == 0 && ok;
	if (!ok || rename(temp.c_str(), path.c_str()) != 0)
	{
		unlink(temp.c_str());
		fprintf(stderr, "vobplay: cannot write %s\n", path.c_str());
		return false;
	}
	return true;
}
