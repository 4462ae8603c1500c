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
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>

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

// A name's folder, opened once as the keeper starts: every picture is
// written relative to it, so a folder swapped for a link later leads
// nowhere else. `why` says why the name cannot be written (fd is -1 then).
struct Folder
{
	int fd = -1;
	std::string base;  // the file's name in it
	std::string why;
};

// A folder's device and inode.
struct Identity
{
	dev_t dev;
	ino_t ino;
	bool operator==(const Identity &o) const { return dev == o.dev && ino == o.ino; }
};

bool identityOf(int fd, Identity *id)
{
	struct stat st;
	if (fstat(fd, &st) < 0)
		return false;
	*id = {st.st_dev, st.st_ino};
	return true;
}

// The path's components, "" and "." left out.
std::vector<std::string> componentsOf(const std::string &path)
{
	std::vector<std::string> parts;
	for (size_t at = 0; at <= path.size();)
	{
		size_t slash = std::min(path.find('/', at), path.size());
		std::string part = path.substr(at, slash - at);
		if (!part.empty() && part != ".")
			parts.push_back(part);
		at = slash + 1;
	}
	return parts;
}

class Folders
{
public:
	// `boxes`: the PC's folders the box writes (the persisted box, the
	// ones it is given writable), where a link may be the box's own doing.
	explicit Folders(const std::vector<std::string> &boxes)
	{
		char *cwd = getcwd(0, 0);
		here_ = cwd ? cwd : "";
		free(cwd);
		for (const std::string &box : boxes)
		{
			char *real = box.empty() ? 0 : realpath(box.c_str(), 0);
			if (!real)
				continue;
			int fd = ::open(real, O_PATH | O_DIRECTORY | O_CLOEXEC);
			Identity id;
			if (fd >= 0 && identityOf(fd, &id))
			{
				// Named as the host was given it too (a link on the way
				// there is the operator's).
				boxes_.push_back({real, fd, id});
				if (box != real)
					boxes_.push_back({box, fd, id});
			}
			else if (fd >= 0)
				close(fd);
			free(real);
		}
	}

	// Opens the folder of `path` (relative to the starting folder).
	Folder open(const std::string &path) const
	{
		Folder f;
		size_t slash = path.rfind('/');
		f.base = slash == std::string::npos ? path : path.substr(slash + 1);
		if (f.base.empty() || f.base == "." || f.base == "..")
			f.why = "it names no file";
		else
			f.fd = openFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash), &f.why);
		return f;
	}

	// Opens a folder (relative to the starting folder); -1 with the reason.
	int openFolder(const std::string &folder, std::string *why) const
	{
		std::string absolute = folder[0] == '/' ? folder : here_ + "/" + folder;
		// Inside a folder the box writes, nothing is followed: the box
		// may have planted any link there.
		for (const Box &box : boxes_)
			if (absolute == box.path || absolute.compare(0, box.path.size() + 1, box.path + "/") == 0)
				return openInBox(box, absolute.substr(box.path.size()), folder, why);
		int fd = ::open(absolute.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
		if (fd < 0)
		{
			*why = "its folder " + folder + " could not be opened as the host started: " + strerror(errno);
			return -1;
		}
		// Reached through a link or "..", a folder of the box is refused:
		// the link may be the box's.
		if (insideABox(fd))
		{
			close(fd);
			*why = "its folder " + folder + " lies in the box's folder by way of a link or \"..\", which is never followed there";
			return -1;
		}
		return fd;
	}

private:
	struct Box
	{
		std::string path;
		int fd;
		Identity id;
	};
	std::string here_;
	std::vector<Box> boxes_;

	static int openInBox(const Box &box, const std::string &rest, const std::string &folder, std::string *why)
	{
		int fd = fcntl(box.fd, F_DUPFD_CLOEXEC, 3);
		for (const std::string &part : componentsOf(rest))
		{
			if (fd < 0)
				break;
			if (part == "..")
			{
				close(fd);
				*why = "its folder " + folder + " climbs with \"..\" inside the box's folder";
				return -1;
			}
			int next = openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
			int error = errno;
			struct stat st;
			bool link = next < 0 && fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
			close(fd);
			fd = next;
			if (fd < 0)
			{
				*why = "its folder " + folder + (link ? " passes through a symbolic link (" + part +
				                                            ") inside the box's folder, which is never followed"
				                                      : " could not be opened as the host started: " +
				                                            std::string(strerror(error)));
				return -1;
			}
		}
		if (fd < 0)
			*why = "its folder " + folder + " could not be opened as the host started: " + strerror(errno);
		return fd;
	}

	// Whether the folder is one of the boxes' or lies below one.
	bool insideABox(int folder) const
	{
		if (boxes_.empty())
			return false;
		int fd = fcntl(folder, F_DUPFD_CLOEXEC, 3);
		Identity id, up;
		bool inside = false;
		for (int depth = 0; fd >= 0 && depth < 4096 && identityOf(fd, &id); ++depth)
		{
			if (std::any_of(boxes_.begin(), boxes_.end(), [&](const Box &box) { return box.id == id; }))
			{
				inside = true;
				break;
			}
			int parent = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
			close(fd);
			fd = parent;
			if (fd < 0 || (identityOf(fd, &up) && up == id))
				break;  // the root
		}
		if (fd >= 0)
			close(fd);
		return inside;
	}
};

// The keeper's loop: one request at a time until the host has gone.
[[noreturn]] void keep(int fd, const std::vector<std::string> &names, const std::vector<std::string> &boxes)
{
	Folders folders(boxes);
	std::map<std::string, Folder> opened;
	for (const std::string &name : names)
		if (!opened.count(name))
			opened[name] = folders.open(name);
	Folder here;
	here.fd = folders.openFolder(".", &here.why);
	for (;;)
	{
		uint32_t sizes[2];
		std::string name, png, why;
		if (!receiveAll(fd, sizes, sizeof sizes) || sizes[0] > kMaxName || sizes[1] > kMaxPicture
		    || !receiveText(fd, sizes[0], &name) || !receiveText(fd, sizes[1], &png))
			_exit(0);
		auto known = opened.find(name);
		// F12's stbhost-N.png is written in the starting folder.
		const Folder &target = known != opened.end() ? known->second : here;
		if (known == opened.end() && !isF12Name(name))
			why = "the host was not started with this name";
		else if (!isPng(png))
			why = "what came is no PNG picture";
		else if (target.fd < 0)
			why = target.why;
		else
			PictureKeeper::writeFile(target.fd, known != opened.end() ? target.base : name, png, &why);
		uint32_t size = why.size();
		if (!sendAll(fd, &size, sizeof size) || !sendAll(fd, why.data(), why.size()))
			_exit(0);
	}
}

// A temporary file's name no one can foresee, so that no link waits there.
std::string temporaryName()
{
	unsigned char bytes[8] = {};
	if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != (ssize_t)sizeof bytes)
	{
		struct timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		uint64_t mixed = (uint64_t)now.tv_nsec * 0x9e3779b97f4a7c15ull ^ (uint64_t)getpid() << 32 ^ (uint64_t)now.tv_sec;
		memcpy(bytes, &mixed, sizeof bytes);
	}
	static const char hex[] = "0123456789abcdef";
	std::string name = ".stbhost-picture-";
	for (unsigned char b : bytes)
		name += {hex[b >> 4], hex[b & 15]};
	return name;
}
}

bool PictureKeeper::writeFile(int folder, const std::string &name, const std::string &png, std::string *error)
{
	// What the name is now: nothing yet, or a regular file, which is
	// replaced; never followed when it is a link, whatever it leads to.
	struct stat st;
	if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
	{
		if (S_ISLNK(st.st_mode))
		{
			*error = "it is a symbolic link, which is never followed; it was left as it was";
			return false;
		}
		if (!S_ISREG(st.st_mode))
		{
			*error = std::string("it is ") + kindOf(st.st_mode) + ", not a regular file; it was left as it was";
			return false;
		}
	}
	else if (errno != ENOENT)
	{
		*error = strerror(errno);
		return false;
	}

	// The file appears whole or not at all: a temporary file beside it,
	// made anew (never through a link), renamed over the name once written.
	std::string temp;
	int fd = -1;
	for (int attempt = 0; fd < 0 && attempt < 8; ++attempt)
	{
		temp = temporaryName();
		fd = openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
		if (fd < 0 && errno != EEXIST)
			break;
	}
	if (fd < 0)
	{
		*error = std::string("cannot write in its folder: ") + strerror(errno);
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
	// The name is looked at again just before: what became something else
	// meanwhile is left as it is. A link put there after this look is
	// itself replaced by the rename, never followed.
	if (ok && fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
	{
		unlinkat(folder, temp.c_str(), 0);
		*error = std::string("it became ") + (S_ISLNK(st.st_mode) ? "a symbolic link" : kindOf(st.st_mode)) +
		         " while the picture was written; it was left as it was";
		return false;
	}
	if (!ok || renameat(folder, temp.c_str(), folder, name.c_str()) != 0)
	{
		if (ok)
			saved = errno;
		unlinkat(folder, temp.c_str(), 0);
		*error = std::string("cannot write it: ") + strerror(saved);
		return false;
	}
	return true;
}

bool PictureKeeper::start(const std::vector<std::string> &names, const std::vector<std::string> &boxes,
                          std::string *error)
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
		keep(pair[1], names, boxes);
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
