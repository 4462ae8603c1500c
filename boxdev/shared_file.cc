#include "shared_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace
{
const char linkPrefix[] = "/proc/self/fd/";
// Above what shells and libraries take for themselves.
const int lowestDeviceFd = 100;
const int deviceSeals = F_SEAL_SHRINK | F_SEAL_GROW;

// The descriptor N when `path` is a link to /proc/self/fd/N; else -1.
int linkedDescriptor(const std::string &path)
{
	char to[64];
	ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
	if (n <= (ssize_t)strlen(linkPrefix) || strncmp(to, linkPrefix, strlen(linkPrefix)) != 0)
		return -1;
	to[n] = 0;
	char *end = 0;
	long fd = strtol(to + strlen(linkPrefix), &end, 10);
	return *end || fd < 0 || fd > INT_MAX ? -1 : (int)fd;
}

// Whether `fd` is a memfd that can neither shrink nor grow. Where the
// kernel (or an emulator) has no seals, a memfd is the best there is.
bool isSealedMemfd(int fd)
{
	int seals = fcntl(fd, F_GET_SEALS);
	if (seals >= 0)
		return (seals & deviceSeals) == deviceSeals;
	if (errno != EINVAL)
		return false;
	char name[64], to[64];
	snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
	ssize_t n = readlink(name, to, sizeof to - 1);
	return n > 7 && strncmp(to, "/memfd:", 7) == 0;
}

// Whether `fd` is the memfd made for a device of this name: a link that a
// program of the box pointed at the other device's descriptor must not
// make that one be replaced.
bool isDeviceNamed(int fd, const std::string &name)
{
	char link[64], to[256];
	snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
	ssize_t n = readlink(link, to, sizeof to - 1);
	if (n <= 0)
		return false;
	to[n] = 0;
	return std::string(to) == "/memfd:" + name + " (deleted)" && isSealedMemfd(fd);
}

bool failed(std::string *error, const std::string &what)
{
	if (error)
		*error = what + ": " + strerror(errno);
	return false;
}

// Points `path` at `target`, whatever was there (a file, a FIFO, an empty
// folder, another link).
bool replaceWithLink(const std::string &path, const std::string &target, std::string *error)
{
	const std::string fresh = path + ".new";
	unlink(fresh.c_str());
	if (symlink(target.c_str(), fresh.c_str()) < 0)
		return failed(error, "cannot make " + path);
	if (rename(fresh.c_str(), path.c_str()) < 0 && (rmdir(path.c_str()) < 0 || rename(fresh.c_str(), path.c_str()) < 0))
	{
		int saved = errno;
		unlink(fresh.c_str());
		errno = saved;
		return failed(error, "cannot make " + path);
	}
	return true;
}
}

bool createSharedFile(const std::string &path, size_t size, const void *head, size_t headSize, std::string *error)
{
	const std::string name = path.substr(path.rfind('/') + 1);
	int fd = memfd_create(name.c_str(), MFD_ALLOW_SEALING);
	if (fd < 0)
		return failed(error, "cannot make " + path);
	fchmod(fd, 0666);  // the player may run as another user
	if (ftruncate(fd, (off_t)size) < 0 || pwrite(fd, head, headSize, 0) != (ssize_t)headSize)
	{
		int saved = errno;
		::close(fd);
		errno = saved;
		return failed(error, "cannot write " + path);
	}
	if (fcntl(fd, F_ADD_SEALS, deviceSeals | F_SEAL_SEAL) < 0 && errno != EINVAL)
	{
		int saved = errno;
		::close(fd);
		errno = saved;
		return failed(error, "cannot seal " + path);
	}
	// The same number as before where the path reached a device of ours:
	// a device made anew costs no descriptor.
	int number = linkedDescriptor(path);
	if (number < lowestDeviceFd || !isDeviceNamed(number, name) || dup3(fd, number, 0) < 0)
		number = fcntl(fd, F_DUPFD, lowestDeviceFd);
	int saved = errno;
	::close(fd);
	errno = saved;
	if (number < 0)
		return failed(error, "cannot keep " + path);
	return replaceWithLink(path, linkPrefix + std::to_string(number), error);
}

void *mapSharedFile(const std::string &path, size_t size, const char *what, std::string *error)
{
	// The link's descriptor itself: never a file the path names now.
	int fd = linkedDescriptor(path), opened = -1;
	struct stat st;
	if (fd < 0)
	{
		// Not a link of ours: only a sealed memfd reached otherwise (a
		// jail that passes it on in its own way), never through a link
		// and never waiting.
		if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
			fd = opened = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
		else if (lstat(path.c_str(), &st) < 0)
		{
			failed(error, "cannot open " + path);
			return 0;
		}
	}
	if (fd < 0 || fstat(fd, &st) < 0 || !S_ISREG(st.st_mode) || !isSealedMemfd(fd))
	{
		if (opened >= 0)
			::close(opened);
		if (error)
			*error = path + " is not " + what + " (not a device of the box)";
		return 0;
	}
	if ((size_t)st.st_size < size)
	{
		if (opened >= 0)
			::close(opened);
		if (error)
			*error = path + " is not " + what + " (too small)";
		return 0;
	}
	void *map = mmap(0, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	int saved = errno;
	if (opened >= 0)
		::close(opened);
	if (map == MAP_FAILED)
	{
		errno = saved;
		failed(error, "cannot map " + path);
		return 0;
	}
	return map;
}
// Shared (not private) futexes: the waiter and the waker are different
// processes mapping the same file.
void waitSharedWord(uint32_t *word, uint32_t seen, int timeoutMs)
{
	struct timespec ts, *timeout = 0;
	if (timeoutMs >= 0)
	{
		ts.tv_sec = timeoutMs / 1000;
		ts.tv_nsec = (long)(timeoutMs % 1000) * 1000000;
		timeout = &ts;
	}
	syscall(SYS_futex, word, FUTEX_WAIT, seen, timeout, 0, 0);
}

void wakeSharedWord(uint32_t *word)
{
	syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, 0, 0, 0);
}
