#ifndef PLAYER_PLAYER_BOX_H
#define PLAYER_PLAYER_BOX_H

// The base of the player's tests: a box with the player's two devices made
// (the frame buffer, the remote control's FIFO held open as the host holds
// it), and the player program started and waited for.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frame_buffer_file.h"
#include "harness.h"
#include "remote_control_pipe.h"

class PlayerBox : public BoxTest
{
protected:
	FrameBufferFile fb;
	RemoteControlPipe rc;
	pid_t pid = -1;

	void SetUp() override
	{
		BoxTest::SetUp();
		std::string why;
		ASSERT_TRUE(FrameBufferFile::create("/dev/fb0", &why)) << why;
		ASSERT_TRUE(fb.open("/dev/fb0", &why)) << why;
		ASSERT_TRUE(rc.openForHost("/dev/rc0", &why)) << why;
		rc.drain();
	}
	void TearDown() override
	{
		if (pid > 0)
		{
			kill(pid, SIGKILL);
			waitpid(pid, 0, 0);
		}
		BoxTest::TearDown();
	}

	// The frame buffer's picture as the TV shows it (its alpha byte off).
	std::vector<uint32_t> picture()
	{
		std::vector<uint32_t> pixels;
		fb.copyPicture(pixels);
		for (uint32_t &p : pixels)
			p &= 0xffffff;
		return pixels;
	}
	// Looks again at every new picture (or every 20 ms) until `done`, for
	// at most `seconds`.
	bool waitFor(const std::function<bool()> &done, double seconds)
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
		while (std::chrono::steady_clock::now() < until)
		{
			if (done())
				return true;
			fb.waitForChange(fb.sequence(), 20);
		}
		return done();
	}

	// Starts the player program on `disc`; with a `log`, its standard
	// output and error go there.
	void startPlayer(const std::string &disc, const std::string &log = "")
	{
		pid = fork();
		if (pid == 0)
		{
			if (!log.empty())
			{
				int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
				dup2(out, 1);
				dup2(out, 2);
			}
			execl(VOBPLAY_PROGRAM, "vobplay", disc.c_str(), (char *)0);
			_exit(127);
		}
	}
	// The player's exit status (128 + the signal that ended it), waiting at
	// most `seconds`; -1 while it still runs.
	int finish(double seconds)
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
		while (std::chrono::steady_clock::now() < until)
		{
			int status;
			if (waitpid(pid, &status, WNOHANG) == pid)
			{
				pid = -1;
				return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return -1;
	}
};

#endif
