#include "output_cleaner.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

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

void writeAll(int fd, const std::string &text)
{
	size_t done = 0;
	while (done < text.size())
	{
		ssize_t n = write(fd, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return;  // the terminal or the pipe is gone: nothing to tell
		done += (size_t)n;
	}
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

bool OutputCleaner::start(std::string *error)
{
	if (thread_.joinable())
		return true;
	fflush(stdout);
	eDebugFlush();
	for (int i = 0; i < 2; ++i)
	{
		int p[2];
		original_[i] = fcntl(i + 1, F_DUPFD_CLOEXEC, 3);
		if (original_[i] < 0 || pipe2(p, O_CLOEXEC) < 0)
		{
			if (error)
				*error = std::string("cannot take over standard output: ") + strerror(errno);
			for (int j = 0; j <= i; ++j)
			{
				if (j < i)
				{
					dup2(original_[j], j + 1);
					close(pipes_[j]);
					close(writeEnds_[j]);
				}
				if (original_[j] >= 0)
					close(original_[j]);
				original_[j] = pipes_[j] = writeEnds_[j] = -1;
			}
			return false;
		}
		pipes_[i] = p[0];
		writeEnds_[i] = p[1];
		dup2(p[1], i + 1);  // without close-on-exec: the children write here
	}
	if (pipe2(wake_, O_CLOEXEC) < 0)
		wake_[0] = wake_[1] = -1;
	// A terminal showed each line at once: so does the pipe.
	if (isatty(original_[0]))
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
	for (int i = 0; i < 2; ++i)
		dup2(original_[i], i + 1);
	if (wake_[1] >= 0)
	{
		ssize_t n = write(wake_[1], "x", 1);
		(void)n;
	}
	thread_.join();
	running = 0;
	for (int i = 0; i < 2; ++i)
	{
		close(pipes_[i]);
		close(writeEnds_[i]);
		close(original_[i]);
		pipes_[i] = writeEnds_[i] = original_[i] = -1;
	}
	for (int &fd : wake_)
		if (fd >= 0)
			close(fd), fd = -1;
}

void OutputCleaner::run()
{
	std::string held[2];
	char buffer[16384];
	bool stopping = false;
	for (;;)
	{
		struct pollfd fds[3] = {{pipes_[0], POLLIN, 0}, {pipes_[1], POLLIN, 0}, {wake_[0], POLLIN, 0}};
		// Once told to stop: only what the pipes hold now, never waiting
		// for a child that still has them open.
		int ready = poll(fds, wake_[0] >= 0 ? 3 : 2, stopping ? 0 : 200);
		if (ready < 0 && errno == EINTR)
			continue;
		if (fds[2].revents)
			stopping = true;
		if (ready == 0)
			// Quiet for a while: a lone beginning of a character is all
			// there will be.
			for (int i = 0; i < 2; ++i)
				if (!held[i].empty())
				{
					writeAll(original_[i], visibleText(held[i], true));
					held[i].clear();
				}
		bool read = false;
		for (int i = 0; i < 2; ++i)
		{
			if (!(fds[i].revents & POLLIN))
				continue;
			ssize_t n = ::read(pipes_[i], buffer, sizeof buffer);
			if (n <= 0)
				continue;
			read = true;
			held[i].append(buffer, (size_t)n);
			size_t keep = unfinishedCharacter(held[i]);
			// More may be on its way at once: the rest of a character.
			int waiting = 0;
			if (keep && ioctl(pipes_[i], FIONREAD, &waiting) == 0 && waiting > 0)
				continue;
			writeAll(original_[i], visibleText(held[i].substr(0, held[i].size() - keep), true));
			held[i].erase(0, held[i].size() - keep);
		}
		if (stopping && !read)
			break;
	}
	for (int i = 0; i < 2; ++i)
		if (!held[i].empty())
			writeAll(original_[i], visibleText(held[i], true));
}
