// The host program in a real terminal (a pty), driven by keystrokes: the
// terminal shows the drawing and nothing else. What the plug-ins and the
// commands they start print on standard output goes to the log.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "harness.h"

namespace
{
class TerminalSessionTest : public BoxTest
{
protected:
	// The host program's own box: its /hdd, /var and drive.
	const std::string hostBox = "/var/tmp/termbox";
	int terminal = -1;
	pid_t host = -1;
	std::string seen;  // everything the host wrote to the terminal
	size_t mark = 0;   // where the output after the last keystroke begins

	void TearDown() override
	{
		if (host > 0)
		{
			kill(host, SIGKILL);
			waitpid(host, 0, 0);
		}
		if (terminal >= 0)
			close(terminal);
		BoxTest::TearDown();
	}

	void start()
	{
		struct winsize size = {};
		size.ws_row = 40;
		size.ws_col = 100;
		const std::string command = std::string(STBHOST_PROGRAM) + " --box " + hostBox;
		host = forkpty(&terminal, 0, 0, &size);
		ASSERT_GE(host, 0);
		if (host == 0)
		{
			setenv("TERM", "xterm", 1);
			execl("/bin/sh", "sh", "-c", command.c_str(), (char *)0);
			_exit(127);
		}
	}

	// Reads what the host writes within `ms` milliseconds; false once the
	// terminal has closed.
	bool readSome(int ms)
	{
		struct pollfd p = {terminal, POLLIN, 0};
		if (poll(&p, 1, ms) <= 0)
			return true;
		char buf[4096];
		ssize_t n = read(terminal, buf, sizeof buf);
		if (n <= 0)
			return false;
		seen.append(buf, n);
		return true;
	}

	// Reads the terminal until `text` shows after the last keystroke or
	// the host ends.
	bool waitFor(const std::string &text, int seconds = 30)
	{
		for (int i = 0; i < seconds * 10 && seen.find(text, mark) == std::string::npos; ++i)
			if (!readSome(100))
				break;
		return seen.find(text, mark) != std::string::npos;
	}

	void press(const std::string &keys)
	{
		mark = seen.size();
		ASSERT_EQ(write(terminal, keys.data(), keys.size()), (ssize_t)keys.size());
	}

	// Reads to the end of the output and returns the host's exit status,
	// or -1 when it has not ended within 30 seconds (it is then killed).
	int finish()
	{
		int status = 0;
		for (int i = 0; i < 300; ++i)
		{
			if (waitpid(host, &status, WNOHANG) == host)
			{
				host = -1;
				// The rest of its output, up to the terminal's end.
				for (int j = 0; j < 100 && readSome(10); ++j)
					;
				return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
			}
			// The host must never block on a full terminal; once the terminal
			// has closed, the host may still take a moment to end.
			if (!readSome(100))
				usleep(100000);
		}
		return -1;  // TearDown kills it
	}
};

TEST_F(TerminalSessionTest, CopyJobPrintsIntoTheLogNotOverTheScreen)
{
#ifndef HAVE_TERMINAL
	GTEST_SKIP() << "built without ncurses";
#else
	makeDirs(hostBox + "/hdd/dvd");
	makeIsoImage(hostBox + "/cdroms/cdrom0", "MARK");
	start();
	ASSERT_TRUE(waitFor("Plugins")) << seen;
	press("\r");  // OK: movora
	ASSERT_TRUE(waitFor("Movie List of")) << seen;
	press("g");  // green: copy the disc
	ASSERT_TRUE(waitFor("Application finished!")) << seen;
	press("\x7f");  // EXIT: the console
	press("\x7f");  // EXIT: movora
	ASSERT_TRUE(waitFor("Plugins")) << seen;
	press("q");
	EXPECT_EQ(finish(), 0);

	EXPECT_TRUE(exists(hostBox + "/hdd/dvd/MARK"));
	// The copy passes the new folder's name through the escaping function,
	// which also prints it on a line of its own; that is log output.
	for (const char *stray : {"MARK\n", "MARK\r\n"})
		EXPECT_EQ(seen.find(stray), std::string::npos) << "stray output on the screen";
	EXPECT_NE(readFile(hostBox + "/stbhost.log").find("\nMARK\n"), std::string::npos)
		<< readFile(hostBox + "/stbhost.log");
#endif
}
}
