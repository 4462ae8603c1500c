#include "shared_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

bool createSharedFile(const std::string &path, size_t size, const void *head, size_t headSize, std::string *error)
{
	int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (fd < 0 || ftruncate(fd, (off_t)size) < 0)
	{
		if (error)
			*error = "cannot make " + path + ": " + strerror(errno);
		if (fd >= 0)
			::close(fd);
		return false;
	}
	fchmod(fd, 0666);  // the player may run as another user
	bool ok = pwrite(fd, head, headSize, 0) == (ssize_t)headSize;
	if (!ok && error)
		*error = "cannot write " + path + ": " + strerror(errno);
	::close(fd);
	return ok;
}

void *mapSharedFile(const std::string &path, size_t size, const char *what, std::string *error)
{
	int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
	struct stat st;
	if (fd < 0 || fstat(fd, &st) < 0)
	{
		if (error)
			*error = "cannot open " + path + ": " + strerror(errno);
		if (fd >= 0)
			::close(fd);
		return 0;
	}
	if ((size_t)st.st_size < size)
	{
		::close(fd);
		if (error)
			*error = path + " is not " + what + " (too small)";
		return 0;
	}
	void *map = mmap(0, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	::close(fd);
	if (map == MAP_FAILED)
	{
		if (error)
			*error = "cannot map " + path + ": " + strerror(errno);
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
