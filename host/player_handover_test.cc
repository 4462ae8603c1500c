// The hand-over thread between a fake player (this test, drawing into the
// frame buffer device) and the front-ends (a frame listener).

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "devices.h"
#include "frame_buffer_file.h"
#include "harness.h"
#include "hostapp.h"
#include "keyscript.h"
#include "player_handover.h"
#include "player_script_target.h"
#include "remote_control_pipe.h"

namespace
{
using Clock = std::chrono::steady_clock;

class Handover : public BoxTest
{
protected:
	PlayerHandover *handover = PlayerHandover::getInstance();
	FrameBufferFile player;
	RemoteControlPipe playerKeys;
	std::mutex mutex;
	std::vector<uint32_t> lastPicture;
	std::atomic<int> pictures{0}, ticks{0};

	void SetUp() override
	{
		BoxTest::SetUp();
		std::string why;
		ASSERT_TRUE(FrameBufferFile::create("/tmp/fb", &why)) << why;
		ASSERT_TRUE(RemoteControlPipe::create("/tmp/rc", &why)) << why;
		handover->frameBufferPath = "/tmp/fb";
		handover->remoteControlPath = "/tmp/rc";
		ASSERT_TRUE(player.open("/tmp/fb", &why)) << why;
		ASSERT_TRUE(playerKeys.openForPlayer("/tmp/rc", &why)) << why;
		handover->setFrameListener("test", [this](const std::vector<uint32_t> &p) {
			std::lock_guard<std::mutex> lock(mutex);
			lastPicture = p;
			++pictures;
		});
	}
	void TearDown() override
	{
		handover->end();
		handover->setFrameListener("test", nullptr);
		handover->setTickHook(nullptr);
		handover->frameBufferPath = FrameBufferFile::defaultPath();
		handover->remoteControlPath = RemoteControlPipe::defaultPath();
		BoxTest::TearDown();
	}
	void draw(uint32_t colour)
	{
		player.beginPicture();
		std::fill(player.pixels(), player.pixels() + FrameBufferFile::width * FrameBufferFile::height,
		          0xff000000u | colour);
		player.endPicture();
	}
	static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
	// Waits until `done` holds, at most two seconds: a sanitizer's build
	// or a loaded machine may take longer than a picture's time to wake.
	template <class Done> static void waitUntil(Done done)
	{
		for (int i = 0; i < 200 && !done(); ++i)
			sleepMs(10);
	}
};
}

TEST_F(Handover, ShowsOnlyThePlayersPicturesWhileTheFrameBufferIsLocked)
{
	draw(0x112233);  // the GUI's time: not the player's picture
	fbClass::getInstance()->lock();
	EXPECT_TRUE(handover->active());
	sleepMs(100);
	EXPECT_EQ(pictures, 0) << "nothing new yet";
	draw(0xff8000);
	waitUntil([this] { return pictures >= 1; });
	sleepMs(100);
	ASSERT_EQ(pictures, 1);
	{
		std::lock_guard<std::mutex> lock(mutex);
		EXPECT_EQ(lastPicture[1234], 0xff8000u) << "without the alpha byte";
	}
	std::vector<uint32_t> copy;
	EXPECT_TRUE(handover->copyPicture(copy));
	EXPECT_EQ(copy[0], 0xff8000u);
	fbClass::getInstance()->unlock();
	EXPECT_FALSE(handover->active());
	EXPECT_FALSE(handover->copyPicture(copy));
	draw(0x00ff00);
	sleepMs(60);
	EXPECT_EQ(pictures, 1) << "the thread has ended with the lock";
}

TEST_F(Handover, PassesAtMostTheScreensRateAndAlwaysTheNewestPicture)
{
	handover->begin();
	// A player drawing 200 pictures a second for half a second.
	auto start = Clock::now();
	uint32_t n = 0;
	while (Clock::now() - start < std::chrono::milliseconds(500))
	{
		draw(++n);
		sleepMs(5);
	}
	sleepMs(100);
	double seconds = std::chrono::duration<double>(Clock::now() - start).count();
	EXPECT_LE(pictures, PlayerHandover::maxPicturesPerSecond * seconds + 2);
	EXPECT_GE(pictures, 5);
	std::lock_guard<std::mutex> lock(mutex);
	EXPECT_EQ(lastPicture[0], n) << "the last picture drawn is shown in the end";
}

TEST_F(Handover, ASlowFrontEndDropsPicturesInsteadOfLagging)
{
	handover->setFrameListener("slow", [](const std::vector<uint32_t> &) { sleepMs(150); });
	handover->begin();
	for (uint32_t n = 1; n <= 40; ++n)
	{
		draw(n);
		sleepMs(10);
	}
	sleepMs(400);
	handover->setFrameListener("slow", nullptr);
	EXPECT_LE(pictures, 6) << "about one picture per 150 ms";
	std::lock_guard<std::mutex> lock(mutex);
	EXPECT_EQ(lastPicture[0], 40u) << "the newest, not the next in line";
}

TEST_F(Handover, SleepsWhileNothingChanges)
{
	handover->setTickHook([this] {
		++ticks;
		return -1;
	});
	handover->begin();
	sleepMs(500);
	EXPECT_LE(ticks, 2) << "no wake-ups without a picture or a due tick";
	draw(1);
	waitUntil([this] { return ticks >= 2; });
	EXPECT_GE(ticks, 2) << "a picture wakes the thread";
}

// A player that returns at once (a stand-in, a disc it cannot open) gives
// the screen back while the thread may still be on its way to sleep: the
// hand-back must wake it whatever the moment, or the host hangs there.
TEST_F(Handover, AnImmediateHandBackNeverHangs)
{
	for (int i = 0; i < 500; ++i)
	{
		handover->begin();
		handover->end();
	}
	EXPECT_FALSE(handover->active());
}

TEST_F(Handover, RunsTheTickHookWhenItIsDue)
{
	handover->setTickHook([this] {
		return ++ticks < 5 ? 20 : -1;
	});
	handover->begin();
	sleepMs(300);
	EXPECT_EQ(ticks, 5);
}

TEST_F(Handover, CarriesKeysToThePlayerAndDropsTheUnreadAtTheEnd)
{
	EXPECT_FALSE(handover->sendKey("OK")) << "no hand-over, no keys";
	handover->begin();
	EXPECT_TRUE(handover->sendKey("OK"));
	EXPECT_FALSE(handover->sendKey("POWER")) << "not a key of the device";
	EXPECT_EQ(playerKeys.readKey(100), "OK");
	EXPECT_TRUE(handover->sendKey("EXIT"));  // the player has gone before it reads this
	handover->end();
	handover->begin();
	EXPECT_EQ(playerKeys.readKey(50), "") << "EXIT was left from the last player";
}

TEST_F(Handover, AKeyScriptDrivesThePlayerWhileItHoldsTheScreen)
{
	KeyScript script;
	std::string error;
	ASSERT_TRUE(script.parse("OK\nsleep 0.2\nwait \"Movie\" 0.1\nEXIT\n", &error)) << error;
	std::vector<std::string> screens;
	script.onStep = [&](const std::string &, const std::string &screen) { screens.push_back(screen); };
	HostApp::getInstance()->setKeyScript(&script);
	handover->begin();
	auto start = Clock::now();
	EXPECT_EQ(playerKeys.readKey(1000), "OK");
	EXPECT_EQ(playerKeys.readKey(1000), "EXIT");
	double took = std::chrono::duration<double>(Clock::now() - start).count();
	EXPECT_GE(took, 0.3) << "the sleep and the wait came between";
	// The script has ended with the GUI's windows open behind the player:
	// it asks the player to end, once per recheck rather than in a spin.
	sleepMs(350);
	int exits = 0;
	while (playerKeys.readKey(0) == "EXIT")
		++exits;
	EXPECT_GE(exits, 2);
	EXPECT_LE(exits, 5);
	handover->end();
	HostApp::getInstance()->setKeyScript(0);
	ASSERT_EQ(script.errors().size(), 2u);
	EXPECT_EQ(script.errors()[0], "wait \"Movie\" timed out after 0.1 s") << "the player's screen has no text";
	for (const std::string &s : screens)
		EXPECT_EQ(s, PlayerScriptTarget::screenTextWhilePlaying());
}

// The host's system() hands back the C library's status unchanged, and the
// hand-over reads from it whether a signal ended the command: the shell
// itself killed, or a command inside a list, which the shell reports as
// 128 + the signal's number.
TEST(PlayerEnd, TheStatusOfTheHostsSystemTellsASignal)
{
	const struct
	{
		const char *command;
		int exitCode;  // -1: killed by the signal
		int signal;
	} cases[] = {
		{"exit 0", 0, 0},
		{"exit 1", 1, 0},
		{"exit 128", 128, 0},
		{"kill -KILL $$", -1, SIGKILL},
		{"cd / && sh -c 'kill -ABRT $$'", 128 + SIGABRT, SIGABRT},
		{"cd / && sh -c 'kill -SEGV $$'", 128 + SIGSEGV, SIGSEGV},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.command);
		const int status = system(c.command);
		if (c.exitCode < 0)
		{
			ASSERT_TRUE(WIFSIGNALED(status));
			EXPECT_EQ(WTERMSIG(status), c.signal);
		}
		else
		{
			ASSERT_TRUE(WIFEXITED(status));
			EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
		}
		EXPECT_EQ(PlayerHandover::signalOf(status), c.signal);
	}
	EXPECT_EQ(PlayerHandover::signalOf(-1), 0) << "system() that could not run";
}
