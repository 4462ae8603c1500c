// The host's log file, written by its keeper outside the box: past its
// limit the file is rotated the journal's way, the older part kept once.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "log_keeper.h"

namespace
{
std::string contentsOf(const std::string &path)
{
	std::ifstream in(path);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// Waits for `done` with a limit only a hang reaches.
template <class Check> bool waitFor(Check done)
{
	for (int i = 0; i < 3000; ++i)
	{
		if (done())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return done();
}

// `count` numbered lines from `first` on.
std::string linesFrom(int first, int count)
{
	std::string text;
	for (int i = first; i < first + count; ++i)
		text += "[stbhost] line " + std::to_string(i) + " of the log\n";
	return text;
}

bool writeAll(int fd, const std::string &text)
{
	return write(fd, text.data(), text.size()) == (ssize_t)text.size();
}
}

TEST(LogKeeperTest, ALogPastItsLimitIsRotatedOnceAndBegunAnew)
{
	const std::string folder = "/tmp/log-keeper", name = folder + "/stbhost.log";
	ASSERT_EQ(system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
	pid_t keeper = -1;
	int log = startLogKeeper(name, 4096, &keeper);
	ASSERT_GE(log, 0) << strerror(errno);
	// Each part passes the limit by itself, and is written whole before
	// the next one comes.
	const std::string first = linesFrom(0, 200), second = linesFrom(200, 200), third = linesFrom(400, 3);
	ASSERT_GT(first.size(), 4096u);
	ASSERT_TRUE(writeAll(log, first));
	EXPECT_TRUE(waitFor([&] { return contentsOf(name + ".1") == first; })) << contentsOf(name + ".1");
	ASSERT_TRUE(writeAll(log, second));
	EXPECT_TRUE(waitFor([&] { return contentsOf(name + ".1") == second; })) << "the older part is kept once";
	ASSERT_TRUE(writeAll(log, third));
	close(log);
	// The keeper ends once its writer has gone.
	int status = -1;
	EXPECT_TRUE(waitFor([&] { return waitpid(keeper, &status, WNOHANG) == keeper; }));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	EXPECT_EQ(contentsOf(name), third) << "a fresh file after each rotation";
	EXPECT_EQ(contentsOf(name + ".1"), second);
	EXPECT_EQ(access((name + ".2").c_str(), F_OK), -1);
	kill(keeper, SIGKILL);
}

TEST(LogKeeperTest, AFileThatCannotBeOpenedStartsNoKeeper)
{
	pid_t keeper = -1;
	errno = 0;
	EXPECT_EQ(startLogKeeper("/tmp/no-such-folder/stbhost.log", 4096, &keeper), -1);
	EXPECT_EQ(errno, ENOENT);
	EXPECT_EQ(keeper, -1);
}
