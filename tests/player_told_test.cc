// The viewer is told whenever the player cannot go on, and the list comes
// back: a crafted disc that would make libdvdnav abort is refused with the
// reason on the TV, and a player that dies of a signal all the same leaves
// the line "The player stopped: ..." there before the list returns.

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness.h"
#include "picture_colours.h"
#include "player_handover.h"

#ifdef VOBPLAY_PROGRAM
namespace
{
class PlayerToldTest : public BoxTest
{
protected:
	std::atomic<bool> messageShown{false};

	void SetUp() override
	{
		BoxTest::SetUp();
		ASSERT_EQ(symlink(VOBPLAY_PROGRAM, "/var/dvd/vobplay"), 0);
		PlayerHandover::getInstance()->setFrameListener("told", [this](const std::vector<uint32_t> &picture) {
			if (hasMessage(picture))
				messageShown = true;
		});
	}
	void TearDown() override
	{
		PlayerHandover::getInstance()->setFrameListener("told", nullptr);
		BoxTest::TearDown();
	}

	// Plays the only title and ends the message early with EXIT; the list
	// must come back.
	void playAndExpectTheListBack(const char *what)
	{
		messageShown = false;
		RunResult r = runMovora({"OK", "sleep 2", "EXIT", "wait \"Movie List of\" 15", "EXIT"});
		EXPECT_FALSE(r.scriptFailed) << what << ": " << ::testing::PrintToString(r.errors);
		EXPECT_TRUE(messageShown) << what << ": the TV told nothing";
		EXPECT_GE(journalIndex("player vobplay ended 1"), 0) << what;
		// The player told it: the host does not tell it a second time.
		EXPECT_EQ(journalIndex("messagebox \"Player\""), -1) << what;
	}
};

// The player's own process, whose watcher is its parent: the one named
// vobplay whose parent is too; or, with `watcher`, that parent.
pid_t thePlayerProper(bool watcher = false)
{
	auto commOf = [](pid_t pid, pid_t *parent) {
		char path[64], line[512];
		snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
		FILE *f = fopen(path, "r");
		std::string text = f && fgets(line, sizeof line, f) ? line : "";
		if (f)
			fclose(f);
		size_t open = text.find('('), close = text.rfind(')');
		if (open == std::string::npos || close == std::string::npos)
			return std::string();
		if (parent)
			*parent = (pid_t)atoi(text.c_str() + close + 4);
		return text.substr(open + 1, close - open - 1);
	};
	DIR *proc = opendir("/proc");
	pid_t found = -1;
	while (struct dirent *e = proc ? readdir(proc) : 0)
	{
		pid_t pid = (pid_t)atoi(e->d_name), parent = 0;
		if (pid > 0 && commOf(pid, &parent) == "vobplay" && commOf(parent, 0) == "vobplay")
			found = watcher ? parent : pid;
	}
	if (proc)
		closedir(proc);
	return found;
}
}

TEST_F(PlayerToldTest, ACraftedDiscIsRefusedWithItsReasonAndTheListComesBack)
{
#ifdef PLAYER_OF_THE_BUILD_MACHINE
	GTEST_SKIP() << "the player is the build machine's program here, which cannot draw into the emulated receiver's frame buffer";
#endif
	if (access("/usr/bin/dvdauthor", X_OK) != 0)
		GTEST_SKIP() << "dvdauthor is missing";
	ASSERT_EQ(system("python3 " SOURCE_DIR "/tests/make_crafted_dvds.py " SOURCE_DIR "/fixtures/tiny_dvd /tmp/crafted"),
	          0);
	const struct
	{
		const char *folder, *reason;
	} cases[] = {
		{"no-title-sets", "it declares no title sets"},
		{"title-set-beyond", "title 1 is in title set 2 of 1"},
		{"jump-to-title", "a jump to a title from inside a title set"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.folder);
		system("rm -rf /hdd/dvd");
		makeDirs("/hdd/dvd");
		ASSERT_EQ(system(("cp -r /tmp/crafted/" + std::string(c.folder) + " /hdd/dvd/Crafted").c_str()), 0);
		writeFile(kJournalPath, "");
		playAndExpectTheListBack(c.folder);
		EXPECT_GE(journalIndex(std::string("player vobplay cannot play: its navigation data is damaged (") + c.reason +
		                       ")"), 0);
		EXPECT_EQ(journalIndex("player vobplay stopped"), -1) << "refused, not aborted";
	}
}

TEST_F(PlayerToldTest, APlayerKilledBySignalLeavesItsLineBeforeTheListReturns)
{
#ifdef PLAYER_OF_THE_BUILD_MACHINE
	GTEST_SKIP() << "the player is the build machine's program here, which cannot draw into the emulated receiver's frame buffer";
#endif
	makeDirs("/hdd/dvd");
	ASSERT_EQ(system("cp -r " SOURCE_DIR "/fixtures/tiny_dvd /hdd/dvd/Film"), 0);
	std::thread killer([] {
		for (int i = 0; i < 100; ++i)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			if (pid_t player = thePlayerProper())
				if (player > 0)
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(500));
					kill(player, SIGABRT);
					return;
				}
		}
	});
	playAndExpectTheListBack("aborted");
	killer.join();
	EXPECT_GE(journalIndex("player vobplay stopped: Aborted"), 0);
}
TEST_F(PlayerToldTest, AKilledWatcherIsToldByTheHostAndTheNextFilmPlays)
{
	// kill -9 of the process the play line started: nothing in the box can
	// tell then, so the host does; the player proper goes with its watcher.
	makeDirs("/hdd/dvd");
	ASSERT_EQ(system("cp -r " SOURCE_DIR "/fixtures/tiny_dvd /hdd/dvd/Film"), 0);
	std::atomic<pid_t> orphan{0};
	std::thread killer([&orphan] {
		for (int i = 0; i < 100; ++i)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			pid_t watcher = thePlayerProper(true), player = thePlayerProper();
			if (watcher > 0 && player > 0)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(500));
				orphan = player;
				kill(watcher, SIGKILL);
				return;
			}
		}
	});
	RunResult r = runMovora({"OK", "wait \"The player stopped: Killed\" 15", "EXIT", "wait \"Movie List of\" 15",
	                         "OK", "sleep 2", "EXIT", "wait \"Movie List of\" 15", "EXIT"});
	killer.join();
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
	const int told = journalIndex("messagebox \"Player\" \"The player stopped: Killed\"");
	EXPECT_GE(told, 0) << "the viewer was not told";
	EXPECT_EQ(journalIndex("player vobplay stopped"), -1) << "the killed watcher cannot have told";
	EXPECT_GE(journalIndex("player vobplay ended 0", told), 0) << "the next film did not play";
	ASSERT_GT(orphan.load(), 0);
	EXPECT_NE(kill(orphan, 0), 0) << "the player proper outlived its watcher";
}
TEST_F(PlayerToldTest, AButtonWhoseJumpTheFormatForbidsIsRefusedNotActivated)
{
	// A button of the disc's own main menu that jumps within a title set:
	// libdvdnav would abort the player when it runs the command, at OK, or
	// at once when the button acts on being selected.
	if (access("/usr/bin/dvdauthor", X_OK) != 0)
		GTEST_SKIP() << "dvdauthor is missing";
	ASSERT_EQ(system("python3 " SOURCE_DIR "/tests/make_crafted_dvds.py " SOURCE_DIR "/fixtures/tiny_dvd /tmp/crafted"),
	          0);
	const struct
	{
		const char *folder, *key, *reason;
	} cases[] = {
		{"button-jump", "OK", "button 1 holds a jump within a title set from outside any"},
		{"button-auto-jump", "DOWN", "button 2 holds a jump within a title set from outside any"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.folder);
		system("rm -rf /hdd/dvd");
		makeDirs("/hdd/dvd");
		ASSERT_EQ(system(("cp -r /tmp/crafted/" + std::string(c.folder) + " /hdd/dvd/Crafted").c_str()), 0);
		writeFile(kJournalPath, "");
		// The notice plays 3 s before the menu.
		RunResult r = runMovora({"OK", "sleep 5", c.key, "sleep 1", "EXIT", "wait \"Movie List of\" 15", "EXIT"});
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_GE(journalIndex(std::string("player vobplay cannot play: its navigation data is damaged (") + c.reason +
		                       ")"),
		          0);
		EXPECT_EQ(journalIndex("player vobplay stopped"), -1) << "the player aborted";
		EXPECT_EQ(journalIndex("The player stopped"), -1) << "the player aborted";
		EXPECT_GE(journalIndex("player vobplay ended 1"), 0);
	}
}

TEST_F(PlayerToldTest, LibdvdreadsBannerDoesNotReachThePlayersOutput)
{
	// The player's standard output and error reach the viewer's terminal
	// (through the host); a film played must not print libdvdread's banner
	// about the missing decryption library there (it went to stdout).
	makeDirs("/hdd/dvd");
	ASSERT_EQ(system("cp -r " SOURCE_DIR "/fixtures/tiny_dvd /hdd/dvd/Film"), 0);
	fflush(stdout);
	fflush(stderr);
	const int savedOut = dup(1), savedErr = dup(2);
	FILE *out = fopen("/tmp/player-output", "w+");
	ASSERT_TRUE(out);
	dup2(fileno(out), 1);
	dup2(fileno(out), 2);
	RunResult r = runMovora({"OK", "sleep 1", "EXIT", "wait \"Movie List of\" 15", "EXIT"});
	fflush(stdout);
	fflush(stderr);
	dup2(savedOut, 1);
	dup2(savedErr, 2);
	close(savedOut);
	close(savedErr);
	fclose(out);
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
	const std::string text = readFile("/tmp/player-output");
	EXPECT_NE(text.find("vobplay:"), std::string::npos) << "the player's output was not caught: " << text;
	for (const char *banner : {"Encrypted DVD support unavailable", "css library", "****"})
		EXPECT_EQ(text.find(banner), std::string::npos) << banner << " in:\n" << text;
}
#endif
