#include "picture_keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace
{
// A request: the name's length and the picture's, both u32, then both.
// The answer: a u32 length and the reason of a refusal (empty: written).
constexpr uint32_t kMaxName = PATH_MAX;
constexpr uint32_t kMaxPicture = 64u << 20;

bool sendAll(int fd, const void *data, size_t size)
{
	const char *p = static_cast<const char *>(data);
	while (size > 0)
	{
		ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		p += n;
		size -= n;
	}
	return true;
}

bool receiveAll(int fd, void *data, size_t size)
{
	char *p = static_cast<char *>(data);
	while (size > 0)
	{
		ssize_t n = recv(fd, p, size, 0);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		p += n;
		size -= n;
	}
	return true;
}

bool receiveText(int fd, uint32_t size, std::string *text)
{
	text->resize(size);
	return size == 0 || receiveAll(fd, &(*text)[0], size);
}

const char *kindOf(mode_t mode)
{
	if (S_ISFIFO(mode)) return "a FIFO";
	if (S_ISCHR(mode)) return "a character device";
	if (S_ISBLK(mode)) return "a block device";
	if (S_ISSOCK(mode)) return "a socket";
	if (S_ISDIR(mode)) return "a folder";
	return "not a regular file";
}

bool isPng(const std::string &data)
{
	return data.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// F12's name in the starting folder: stbhost-N.png.
bool isF12Name(const std::string &name)
{
	const std::string head = "stbhost-", tail = ".png";
	if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0
	    || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
		return false;
	return std::all_of(name.begin() + head.size(), name.end() - tail.size(), [](char c) { return c >= '0' && c <= '9'; });
}

// The keeper's loop: one request at a time until the host has gone.
[[noreturn]] void keep(int fd, const std::vector<std::string> &names)
{
	for (;;)
	{
		uint32_t sizes[2];
		std::string name, png, why;
		if (!receiveAll(fd, sizes, sizeof sizes) || sizes[0] > kMaxName || sizes[1] > kMaxPicture
		    || !receiveText(fd, sizes[0], &name) || !receiveText(fd, sizes[1], &png))
			_exit(0);
		if (std::find(names.begin(), names.end(), name) == names.end() && !isF12Name(name))
			why = "the host was not started with this name";
		else if (!isPng(png))
			why = "what came is no PNG picture";
		else
			PictureKeeper::writeFile(name, png, &why);
		uint32_t size = why.size();
		if (!sendAll(fd, &size, sizeof size) || !sendAll(fd, why.data(), why.size()))
			_exit(0);
	}
}
}

bool PictureKeeper::writeFile(const std::string &path, const std::string &png, std::string *error)
{
	if (path.empty() || path.back() == '/')
	{
		*error = "it names no file";
		return false;
	}
	// What the name leads to: a new file, or an existing regular file,
	// through symbolic links if need be; never anything else.
	std::string target = path;
	struct stat st;
	if (lstat(path.c_str(), &st) == 0)
	{
		bool link = S_ISLNK(st.st_mode);
		if (link && stat(path.c_str(), &st) < 0)
		{
			*error = "it is a symbolic link to nothing (" + std::string(strerror(errno)) + "); it was left as it was";
			return false;
		}
		if (!S_ISREG(st.st_mode))
		{
			*error = std::string(link ? "it is a symbolic link to " : "it is ") + kindOf(st.st_mode)
				+ ", not a regular file; it was left as it was";
			return false;
		}
		if (link)
		{
			char *real = realpath(path.c_str(), 0);
			if (!real)
			{
				*error = std::string("its link cannot be followed: ") + strerror(errno);
				return false;
			}
			target = real;
			free(real);
		}
	}
	else if (errno != ENOENT)
	{
		*error = strerror(errno);
		return false;
	}

	// The file appears whole or not at all: a temporary file beside it,
	// renamed over it once written.
	size_t slash = target.rfind('/');
	std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
	std::string temp = folder + "/.stbhost-picture-XXXXXX";
	int fd = mkostemp(&temp[0], O_CLOEXEC);
	if (fd < 0)
	{
		*error = "cannot write in " + folder + ": " + strerror(errno);
		return false;
	}
	fchmod(fd, 0644);
	bool ok = true;
	for (size_t done = 0; ok && done < png.size();)
	{
		ssize_t n = ::write(fd, png.data() + done, png.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		ok = n > 0;
		done += ok ? n : 0;
	}
	// No fsync: a picture is not worth the disk's flush on every key (it
	// doubled a snapshot's time); the rename still shows it whole.
	int saved = errno;
	if (close(fd) != 0 && ok)
	{
		ok = false;
		saved = errno;
	}
	// The target is looked at again just before: what became something
	// else meanwhile is left as it is.
	if (ok && lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
	{
		unlink(temp.c_str());
		*error = std::string("it became ") + kindOf(st.st_mode) + " while the picture was written; it was left as it was";
		return false;
	}
	if (!ok || rename(temp.c_str(), target.c_str()) != 0)
	{
		if (ok)
			saved = errno;
		unlink(temp.c_str());
		*error = std::string("cannot write it: ") + strerror(saved);
		return false;
	}
	return true;
}

bool PictureKeeper::start(const std::vector<std::string> &names, std::string *error)
{
	int pair[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) < 0)
	{
		*error = std::string("cannot start the picture keeper: ") + strerror(errno);
		return false;
	}
	fflush(0);
	pid_t pid = fork();
	if (pid < 0)
	{
		*error = std::string("cannot start the picture keeper: ") + strerror(errno);
		close(pair[0]);
		close(pair[1]);
		return false;
	}
	if (pid == 0)
	{
		close(pair[0]);
		// Ctrl-C ends the box; the keeper ends when the host has gone.
		signal(SIGINT, SIG_IGN);
		signal(SIGQUIT, SIG_IGN);
		signal(SIGPIPE, SIG_IGN);
		prctl(PR_SET_NAME, "stbhost-keeper");
		keep(pair[1], names);
	}
	close(pair[1]);
	socket_ = pair[0];
	return true;
}

bool PictureKeeper::write(const std::string &path, const std::string &png, std::string *error)
{
	std::lock_guard<std::mutex> lock(mutex_);
	if (socket_ < 0)
	{
		*error = "no picture keeper runs";
		return false;
	}
	uint32_t sizes[2] = {(uint32_t)path.size(), (uint32_t)png.size()}, size = 0;
	std::string why;
	if (!sendAll(socket_, sizes, sizeof sizes) || !sendAll(socket_, path.data(), path.size())
	    || !sendAll(socket_, png.data(), png.size()) || !receiveAll(socket_, &size, sizeof size) || size > kMaxName * 4
	    || !receiveText(socket_, size, &why))
	{
		*error = "the picture keeper has ended";
		return false;
	}
	if (!why.empty())
	{
		*error = why;
		return false;
	}
	return true;
}
