/*
 * Wraps a FIFO that carries key names, one per line. create makes the FIFO, the host end is opened
 * read-write and the player end read-only, both non-blocking. sendKey writes only valid names, and
 * readKey buffers partial reads in pending_ until a whole line arrives, skipping lines that are
 * not keys.
 */
#include "remote_control_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "remote_keys.h"

namespace
{
bool fail(std::string *error, const std::string &what)
{
	if (error)
		*error = what + ": " + strerror(errno);
	return false;
}
}

RemoteControlPipe::~RemoteControlPipe()
{
	close();
}

bool RemoteControlPipe::isKeyName(const std::string &name)
{
	return remoteKeyFromName(name) >= 0;
}

bool RemoteControlPipe::create(const std::string &path, std::string *error)
{
	if (unlink(path.c_str()) < 0)
		rmdir(path.c_str());  // an empty folder put in its place
	// chmod repeats the mode because mkfifo's is cut down by the umask.
	if (mkfifo(path.c_str(), 0666) < 0)
		return fail(error, "cannot make " + path);
	chmod(path.c_str(), 0666);
	return true;
}

bool RemoteControlPipe::openForHost(const std::string &path, std::string *error)
{
	close();
	fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	// Read-write keeps a reader on the FIFO, so the host's writes succeed before the player opens
	// its end.
	return fd_ >= 0 || fail(error, "cannot open " + path);
}

bool RemoteControlPipe::openForPlayer(const std::string &path, std::string *error)
{
	close();
	fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	return fd_ >= 0 || fail(error, "cannot open " + path);
}

void RemoteControlPipe::close()
{
	if (fd_ >= 0)
		::close(fd_);
	fd_ = -1;
	// Dropping buffered bytes keeps a half line from one open out of the next.
	pending_.clear();
}

bool RemoteControlPipe::sendKey(const std::string &name)
{
	// Checking the name also stops a name with a newline from sending two keys.
	if (fd_ < 0 || !isKeyName(name))
		return false;
	std::string line = name + "\n";
	return write(fd_, line.data(), line.size()) == (ssize_t)line.size();
}

std::string RemoteControlPipe::readKey(int timeoutMs)
{
	if (fd_ < 0)
		return std::string();
	for (;;)
	{
		size_t nl = pending_.find('\n');
		if (nl != std::string::npos)
		{
			std::string key = pending_.substr(0, nl);
			pending_.erase(0, nl + 1);
			if (isKeyName(key))
				return key;
			continue;  // a stray line is no key
		}
		struct pollfd p = {fd_, POLLIN, 0};
		int ready = poll(&p, 1, timeoutMs);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			return std::string();
		char buf[256];
		ssize_t n = read(fd_, buf, sizeof buf);
		if (n <= 0)
		{
			// With no writer left a FIFO reads as ended at once: do not spin.
			if (n == 0 && timeoutMs != 0)
				usleep(timeoutMs > 0 && timeoutMs < 20 ? timeoutMs * 1000 : 20000);
			return std::string();
		}
		pending_.append(buf, (size_t)n);
		if (pending_.size() > 4096)  // garbage without line ends
			pending_.clear();
	}
}

void RemoteControlPipe::drain()
{
	if (fd_ < 0)
		return;
	char buf[512];
	// Reads stop at 0 or at an error such as an empty non-blocking pipe.
	while (read(fd_, buf, sizeof buf) > 0)
		;
	pending_.clear();
}
