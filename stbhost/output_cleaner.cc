#include "output_cleaner.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "edebug.h"
#include "visible_text.h"

namespace
{
OutputCleaner *running = 0;

void stopAtExit()
{
	if (running)
		running->stop();
}

// Where `text` ends inside a UTF-8 character whose other bytes are still
// to come, the length of that beginning; else 0. Held back, so that a
// character cut between two reads is not shown as two stray bytes.
size_t unfinishedCharacter(const std::string &text)
{
	for (size_t back = 1; back <= 3 && back <= text.size(); ++back)
	{
		unsigned char b = (unsigned char)text[text.size() - back];
		if ((b & 0xC0) == 0x80)
			continue;
		size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
		return length > back ? back : 0;
	}
	return 0;
}
}

// How the cleaner writes to `original` without ever waiting for its
// reader and without touching the caller's description of it (setting
// O_NONBLOCK there would change the terminal or the pipe for the caller's
// shell too): a file never keeps a writer waiting; a socket takes
// MSG_DONTWAIT; a pipe or a terminal is opened anew through /proc, a
// description of the cleaner's own that does not block (O_NOCTTY: the
// host leads a session of its own and must not make the operator's
// terminal its controlling one). Where that fails, a write no larger than
// the reader has room for, as poll says.
void OutputCleaner::Stream::findAWay()
{
	out = original;
	how = File;
	struct stat st;
	if (fstat(original, &st) < 0 || S_ISREG(st.st_mode))
		return;
	how = Socket;
	if (S_ISSOCK(st.st_mode))
		return;
	int own = open(("/proc/self/fd/" + std::to_string(original)).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	how = own >= 0 ? Own : Polled;
	if (own >= 0)
		out = own;
	// ENXIO: a pipe whose reader has gone; there is nothing to tell.
	else if (errno != ENXIO)
		eDebug("[host] the output cleaner cannot open descriptor %d anew (%s): it writes there only as much as "
		       "poll says fits",
		       target, strerror(errno));
}

void OutputCleaner::Stream::append(const std::string &text)
{
	if (text.empty())
		return;
	queue += text;
	lineOpen = text.back() != '\n';
}

std::string OutputCleaner::Stream::notice() const
{
	return std::string(lineOpen ? "\n" : "") + "[stbhost] " + std::to_string(dropped) +
	       " bytes of output were dropped here: nothing took them in time\n";
}

// Cleaned text for the reader: queued while there is room, the rest
// dropped and counted. The cut falls between two characters, so the
// reader never gets half of one.
void OutputCleaner::Stream::pass(std::string text)
{
	if (text.empty())
		return;
	if (dropped > 0)
	{
		std::string line = notice();
		if (queue.size() + line.size() > backlog)
		{
			dropped += text.size();
			return;
		}
		append(line);
		dropped = 0;
	}
	size_t room = queue.size() < backlog ? backlog - queue.size() : 0;
	if (text.size() > room)
	{
		size_t cut = room;
		for (int back = 0; back < 3 && cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80; ++back)
			--cut;
		dropped += text.size() - cut;
		text.resize(cut);
	}
	append(text);
}

// Gives the reader what it takes now; once it has taken text again after
// a drop, the line that says how much was dropped follows what it took.
void OutputCleaner::Stream::send()
{
	for (int round = 0; round < 2; ++round)
	{
		while (!queue.empty())
		{
			size_t size = queue.size();
			ssize_t n;
			if (how == Socket)
				n = ::send(out, queue.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
			else
			{
				if (how == Polled)
				{
					struct pollfd room = {out, POLLOUT, 0};
					if (poll(&room, 1, 0) <= 0 || !(room.revents & POLLOUT))
						break;
					size = std::min(size, (size_t)PIPE_BUF);
				}
				n = write(out, queue.data(), size);
			}
			if (n < 0 && errno == EINTR)
				continue;
			if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
				break;
			if (n <= 0)
			{
				queue.clear();  // the terminal or the pipe is gone: nothing to tell
				break;
			}
			queue.erase(0, (size_t)n);
		}
		std::string line = notice();
		if (dropped == 0 || queue.size() + line.size() > backlog)
			return;
		append(line);
		dropped = 0;
	}
}

bool OutputCleaner::start(std::string *error)
{
	if (thread_.joinable())
		return true;
	fflush(stdout);
	eDebugFlush();
	for (int i = 0; i < 2; ++i)
	{
		Stream &s = streams_[i];
		int p[2];
		s.target = targets_[i];
		s.original = fcntl(s.target, F_DUPFD_CLOEXEC, 3);
		if (s.original < 0 || pipe2(p, O_CLOEXEC) < 0)
		{
			if (error)
				*error = std::string("cannot take over standard output: ") + strerror(errno);
			for (int j = 0; j <= i; ++j)
			{
				Stream &t = streams_[j];
				if (j < i)
				{
					dup2(t.original, t.target);
					close(t.pipe);
					close(t.writeEnd);
					if (t.out != t.original)
						close(t.out);
				}
				if (t.original >= 0)
					close(t.original);
				t = Stream();
			}
			return false;
		}
		s.pipe = p[0];
		s.writeEnd = p[1];
		s.findAWay();
		dup2(p[1], s.target);  // without close-on-exec: the children write here
	}
	if (pipe2(wake_, O_CLOEXEC) < 0)
		wake_[0] = wake_[1] = -1;
	// A terminal showed each line at once: so does the pipe.
	if (targets_[0] == 1 && isatty(streams_[0].original))
		setvbuf(stdout, 0, _IOLBF, 0);
	running = this;
	static bool registered = atexit(stopAtExit) == 0;
	(void)registered;
	thread_ = std::thread(&OutputCleaner::run, this);
	return true;
}

void OutputCleaner::stop()
{
	if (!thread_.joinable())
		return;
	fflush(stdout);
	eDebugFlush();
	// What the host wrote is in the pipes by now; what comes later goes
	// where it went before, its own lines already clean.
	for (Stream &s : streams_)
		dup2(s.original, s.target);
	if (wake_[1] >= 0)
	{
		ssize_t n = write(wake_[1], "x", 1);
		(void)n;
	}
	thread_.join();
	if (running == this)
		running = 0;
	for (Stream &s : streams_)
	{
		close(s.pipe);
		close(s.writeEnd);
		if (s.out != s.original)
			close(s.out);
		close(s.original);
		s = Stream();
	}
	for (int &fd : wake_)
		if (fd >= 0)
			close(fd), fd = -1;
}

void OutputCleaner::run()
{
	char buffer[16384];
	bool stopping = false;
	for (;;)
	{
		// The readers are asked for room only while text waits for them.
		struct pollfd fds[5] = {{streams_[0].pipe, POLLIN, 0}, {streams_[1].pipe, POLLIN, 0}, {wake_[0], POLLIN, 0},
		                        {streams_[0].queue.empty() ? -1 : streams_[0].out, POLLOUT, 0},
		                        {streams_[1].queue.empty() ? -1 : streams_[1].out, POLLOUT, 0}};
		// Once told to stop: only what the pipes hold now, never waiting
		// for a child that still has them open.
		int ready = poll(fds, 5, stopping ? 0 : 200);
		if (ready < 0 && errno == EINTR)
			continue;
		if (fds[2].revents)
			stopping = true;
		if (ready == 0)
			// Quiet for a while: a lone beginning of a character is all
			// there will be.
			for (Stream &s : streams_)
				if (!s.held.empty())
				{
					s.pass(visibleText(s.held, true));
					s.held.clear();
				}
		bool read = false;
		for (int i = 0; i < 2; ++i)
		{
			Stream &s = streams_[i];
			if (fds[i].revents & POLLIN)
			{
				ssize_t n = ::read(s.pipe, buffer, sizeof buffer);
				if (n > 0)
				{
					read = true;
					s.held.append(buffer, (size_t)n);
					size_t keep = unfinishedCharacter(s.held);
					// More may be on its way at once: the rest of a character.
					int waiting = 0;
					if (!keep || ioctl(s.pipe, FIONREAD, &waiting) != 0 || waiting == 0)
					{
						s.pass(visibleText(s.held.substr(0, s.held.size() - keep), true));
						s.held.erase(0, s.held.size() - keep);
					}
				}
			}
			s.send();
		}
		if (stopping && !read)
			break;
	}
	for (Stream &s : streams_)
	{
		if (!s.held.empty())
			s.pass(visibleText(s.held, true));
		s.send();
	}
	// The host is ending: a reader that is taking text gets the rest, one
	// that has stopped is not waited for beyond a second.
	for (;;)
	{
		struct pollfd fds[2] = {{streams_[0].queue.empty() ? -1 : streams_[0].out, POLLOUT, 0},
		                        {streams_[1].queue.empty() ? -1 : streams_[1].out, POLLOUT, 0}};
		if ((fds[0].fd < 0 && fds[1].fd < 0) || poll(fds, 2, 1000) <= 0)
			break;
		for (Stream &s : streams_)
			s.send();
	}
}
