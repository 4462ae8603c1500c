// The output cleaner never waits for its reader: a caller that reads
// nothing, or a paused terminal, costs the host some of its output, and
// the reader is told how much once it reads again.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "output_cleaner.h"

namespace
{
// What the host's output led to, and the reader's end of it.
struct Channel
{
	int target = -1, reader = -1;
};

Channel aPipe()
{
	int p[2];
	if (pipe2(p, O_CLOEXEC) < 0)
		return {};
	return {p[1], p[0]};
}

// A terminal in raw mode, so what reaches it is read back byte for byte.
Channel aTerminal()
{
	int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (master < 0 || grantpt(master) < 0 || unlockpt(master) < 0)
		return {};
	int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
	struct termios raw;
	if (slave < 0 || tcgetattr(slave, &raw) < 0)
		return {};
	cfmakeraw(&raw);
	tcsetattr(slave, TCSANOW, &raw);
	return {slave, master};
}

Channel aSocket()
{
	int s[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) < 0)
		return {};
	return {s[1], s[0]};
}

// Reads what is there now, waiting up to `ms` for the first of it.
std::string readSome(int fd, int ms)
{
	std::string got;
	char buffer[65536];
	struct pollfd p = {fd, POLLIN, 0};
	while (poll(&p, 1, got.empty() ? ms : 0) > 0)
	{
		ssize_t n = read(fd, buffer, sizeof buffer);
		if (n <= 0)
			break;
		got.append(buffer, (size_t)n);
	}
	return got;
}

// Reads until `text` has come, for as long as only a hang takes.
bool readUntil(int fd, const std::string &text, std::string *got)
{
	for (int i = 0; i < 600 && got->find(text) == std::string::npos; ++i)
		*got += readSome(fd, 100);
	return got->find(text) != std::string::npos;
}
}

TEST(OutputCleanerTest, AReaderThatStopsCostsOutputNotTheHost)
{
	struct Case
	{
		const char *what;
		Channel (*make)();
	};
	const Case cases[] = {{"a pipe", aPipe}, {"a paused terminal", aTerminal}, {"a socket", aSocket}};
	const size_t mebibyte = 1 << 20;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Channel channel = c.make();
		ASSERT_GE(channel.target, 0);
		// The cleaner takes over two descriptors of the test's own: the
		// first leads to the channel, the second nowhere.
		int out = fcntl(channel.target, F_DUPFD_CLOEXEC, 3);
		int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
		int flags = fcntl(channel.target, F_GETFL);
		auto cleaner = std::make_unique<OutputCleaner>(out, err);
		std::string error;
		ASSERT_TRUE(cleaner->start(&error)) << error;
		EXPECT_EQ(fcntl(channel.target, F_GETFL), flags) << "the caller's description is left as it was";

		// A mebibyte in one line, as a player's stderr may send it; the
		// reader takes nothing meanwhile.
		auto writer = std::async(std::launch::async, [&] {
			std::string text(mebibyte, 'x');
			for (size_t done = 0; done < text.size();)
			{
				ssize_t n = write(out, text.data() + done, text.size() - done);
				if (n <= 0)
					return false;
				done += (size_t)n;
			}
			return true;
		});
		bool finished = writer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
		EXPECT_TRUE(finished) << "the writer was kept waiting by a reader that does not read";

		// Once the reader reads: the writer's text, and lines that count
		// what was dropped. A terminal's buffer drains into its line
		// discipline on its own time, so the reader may take text while the
		// writer still writes: a count then stands between two parts of the
		// text, and what follows it may all fit.
		const std::string told = " bytes of output were dropped here: nothing took them in time\n";
		std::string got;
		size_t passed = 0, counted = 0;
		bool onlyTheText = true;
		auto tally = [&] {
			passed = counted = 0;
			onlyTheText = true;
			for (size_t at = 0; at < got.size();)
			{
				size_t notice = got.find("\n[stbhost] ", at);
				size_t end = notice == std::string::npos ? got.size() : notice;
				onlyTheText = onlyTheText && got.find_first_not_of('x', at) >= end;
				passed += end - at;
				size_t stop = notice == std::string::npos ? notice : got.find('\n', notice + 1);
				if (stop == std::string::npos)
					break;
				std::string line = got.substr(notice + 1, stop - notice);
				onlyTheText = onlyTheText && line.size() > told.size() && line.compare(line.size() - told.size(), told.size(), told) == 0;
				counted += strtoul(line.c_str() + 10, 0, 10);
				at = stop + 1;
			}
		};
		for (int i = 0; i < 600 && passed + counted != mebibyte; ++i)
		{
			got += readSome(channel.reader, 100);
			tally();
		}
		if (finished)
		{
			EXPECT_TRUE(writer.get());
		}
		EXPECT_TRUE(onlyTheText) << got.substr(0, 200);
		EXPECT_GT(counted, 0u);
		EXPECT_EQ(passed + counted, mebibyte) << "every byte was either passed on or counted";

		// And the output goes on.
		ASSERT_EQ(write(out, "after\n", 6), 6);
		std::string after;
		EXPECT_TRUE(readUntil(channel.reader, "after\n", &after));
		EXPECT_EQ(after, "after\n");
		cleaner.reset();
		close(out);
		close(err);
		close(channel.target);
		close(channel.reader);
	}
}
