// What the copy checks around its job: room before, progress during, and
// an unfinished copy after.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include <econsole.h>

#include "byte_size.h"
#include "disc_volume.h"
#include "harness.h"

namespace
{

const std::string kCopy = "/hdd/dvd/TINY";

class CopyCheckTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		savedPath_ = getenv("PATH");
		if (access("/usr/bin/genisoimage", X_OK) != 0)
			GTEST_SKIP() << "genisoimage is missing";
		// The disc: the tiny DVD-Video title, labelled TINY.
		std::string make = "genisoimage -quiet -dvd-video -V TINY -o " + std::string(kDrive) +
		                   " " SOURCE_DIR "/fixtures/tiny_dvd";
		ASSERT_EQ(system(make.c_str()), 0);
	}
	void TearDown() override
	{
		setenv("PATH", savedPath_.c_str(), 1);
		if (smallDisk_)
			umount2("/hdd/dvd", MNT_DETACH);
		BoxTest::TearDown();
	}

	// The title folder on a tmpfs of `size`.
	void smallDisk(const char *size)
	{
		makeDirs("/hdd/dvd");
		ASSERT_EQ(mount("tmpfs", "/hdd/dvd", "tmpfs", 0, size), 0);
		smallDisk_ = true;
	}

	// Programs first on PATH for the job: `name` with the body given.
	void wrap(const std::string &name, const std::string &body)
	{
		makeDirs("/tmp/wrapbin");
		writeFile("/tmp/wrapbin/" + name, "#!/bin/sh\n" + body, 0755);
		setenv("PATH", ("/tmp/wrapbin:" + savedPath_).c_str(), 1);
	}

	// A cp that first writes 100000 bytes of the title into the copy, then
	// waits `seconds` before it copies for real.
	void slowCopy(int seconds)
	{
		wrap("cp", "for last; do :; done\n"
		           "head -c 100000 /var/mnt/dvd/*/[vV][tT][sS]_01_1.[vV][oO][bB] > \"$last/partial.vob\"\n"
		           "sleep " + std::to_string(seconds) + "\n"
		           "rm -f \"$last/partial.vob\"\n"
		           "PATH=${PATH#/tmp/wrapbin:}\nexec cp \"$@\"\n");
	}

	// A message box's text as the journal keeps it: one line per line.
	std::string journalFrom(int index, int lines)
	{
		std::vector<std::string> all = journal();
		std::string text;
		for (int i = index; i >= 0 && i < (int)all.size() && i < index + lines; ++i)
			text += (i > index ? "\n" : "") + all[i];
		return text;
	}

	std::string savedPath_;
	bool smallDisk_ = false;
};

TEST_F(CopyCheckTest, WithoutRoomNothingIsMadeAndNothingRuns)
{
	smallDisk("size=512k");
	uint64_t need = readDiscVolume(kDrive).bytes;
	struct statvfs fs;
	ASSERT_EQ(statvfs("/hdd/dvd", &fs), 0);
	uint64_t free = (uint64_t)fs.f_bavail * fs.f_frsize;
	ASSERT_GT(need, free);

	RunResult run = runMovora({"GREEN", "wait \"Not enough room\" 10", "OK", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_EQ(journalFrom(journalIndex("messagebox \"Copy DVD\""), 2),
	          "messagebox \"Copy DVD\" \"Not enough room in /hdd/dvd for the disc!\nThe copy needs " +
	              std::string(byteSize(need)) + " (" + std::to_string(need) + " bytes), only " +
	              std::string(byteSize(free)) + " (" + std::to_string(free) + " bytes) are free.\" flags=0x1");
	EXPECT_EQ(journalIndex("child start"), -1);
	EXPECT_EQ(journalIndex("[Movora] creating folder"), -1);
	EXPECT_FALSE(exists(kCopy));
	EXPECT_FALSE(exists("/var/tmp/.copy_dvd.sh"));
}

TEST_F(CopyCheckTest, ADiskThatFillsUpLeavesTheFolderAndSaysSo)
{
	smallDisk("size=2m");
	// Room enough at the check; something else fills the disk meanwhile.
	wrap("mount", "head -c 1600000 /dev/zero > /hdd/dvd/filler\nPATH=${PATH#/tmp/wrapbin:}\nexec mount \"$@\"\n");
	RunResult run = runMovora({"GREEN", "wait \"Application finished!\" 30", "EXIT", "wait \"is unfinished\" 10",
	                           "OK", "wait \"Movie List of\"", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	int notice = journalIndex("messagebox \"Copy DVD\" \"The copy in /hdd/dvd/TINY is unfinished: it holds ");
	ASSERT_GE(notice, 0);
	const std::string text = journalFrom(notice, 3);
	EXPECT_NE(text.find("of the disc's 704.0 KB"), std::string::npos) << text;
	EXPECT_NE(text.find("The copy command failed. The disk is full."), std::string::npos) << text;
	EXPECT_NE(text.find("flags=0x81"), std::string::npos) << text;
	// The folder stays, listed, with what could be copied.
	EXPECT_TRUE(exists(kCopy + "/VIDEO_TS"));
	EXPECT_GT(journalIndex("debug [Calcina] added DVD: TINY"), 0);
}

TEST_F(CopyCheckTest, ShowsProgressWhileCpRunsAndNoNoticeForAWholeCopy)
{
	slowCopy(7);
	RunResult run = runMovora({"GREEN", "wait \"Copied \" 10", "wait \"Application finished!\" 30", "EXIT",
	                           "wait \"Movie List of\"", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	// Of the disc's size from its sector 16, while cp was still running.
	ASSERT_EQ(run.steps[1], "wait \"Copied \" 10");
	const std::string during = run.screens[1];
	uint64_t disc = readDiscVolume(kDrive).bytes;
	EXPECT_NE(during.find("Copied 100000 of " + std::to_string(disc) + " bytes (" +
	                      std::to_string(percentOf(100000, disc)) + "%)"),
	          std::string::npos)
		<< during;
	EXPECT_EQ(during.find("Application finished!"), std::string::npos) << during;
	EXPECT_EQ(journalIndex("is unfinished"), -1);
	EXPECT_EQ(readFile(kCopy + "/VIDEO_TS/VTS_01_1.VOB"), readFile(SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/VTS_01_1.VOB"));
}

// The progress walks the copy's folder every few seconds, and the check
// walks it again after the job. A folder of many files takes a while to
// walk; the remote's keys are answered meanwhile. (A check walk that takes
// longer than a moment shows its window: WorkWindowTest.)
TEST_F(CopyCheckTest, TheRemoteAnswersWhileAFolderOfManyFilesIsWalked)
{
	// 80,000 empty files, made beside the title folder; the copy moves them
	// into its folder at once, then waits before it copies for real. They
	// stay there: empty, they change no sum.
	for (int d = 0; d < 80; ++d)
	{
		const std::string dir = "/hdd/many/" + std::to_string(d);
		makeDirs(dir);
		for (int f = 0; f < 1000; ++f)
		{
			int fd = open((dir + "/" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
			ASSERT_GE(fd, 0);
			close(fd);
		}
	}
	wrap("cp", "for last; do :; done\n"
	           "mv /hdd/many \"$last/many\"\n"
	           "sleep 13\n"
	           "PATH=${PATH#/tmp/wrapbin:}\nexec cp \"$@\"\n");
	std::vector<std::string> keys = {"GREEN", "wait \"Copied \" 15"};
	// Presses every 20 ms for more than one period of the progress.
	for (int i = 0; i < 350; ++i)
	{
		keys.push_back("UP");
		keys.push_back("sleep 0.02");
	}
	keys.push_back("wait \"Application finished!\" 40");
	for (const char *line : {"EXIT", "wait \"Movie List of\" 60", "EXIT"})
		keys.push_back(line);
	RunResult run = runMovora(keys);
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);

	// Some walk had keys delivered while it ran; with the walk on the GUI
	// thread, no key could come between its start and its end.
	const std::vector<std::string> lines = journal();
	int walks = 0, keysDuringWalks = 0;
	bool walking = false;
	for (const std::string &line : lines)
	{
		if (line.find("[Movora] progress walk begins") != std::string::npos)
			walking = true, ++walks;
		else if (line.find("[Movora] progress walk ends") != std::string::npos)
			walking = false;
		else if (walking && line == "key UP")
			++keysDuringWalks;
	}
	EXPECT_GE(walks, 2);
	EXPECT_GT(keysDuringWalks, 0);
	// The check walked the copy, its many files included, off the GUI thread.
	const int check = journalIndex("[Movora] copy check walk begins");
	EXPECT_GE(check, 0);
	EXPECT_GT(journalIndex("[Movora] copy check walk ends", check), check);
	EXPECT_EQ(journalIndex("is unfinished"), -1);
	EXPECT_TRUE(exists(kCopy + "/VIDEO_TS/VTS_01_1.VOB"));
}

TEST_F(CopyCheckTest, LeavingASlowCopyTellsHowMuchOfTheDiscTheFolderHolds)
{
	slowCopy(30);
	RunResult run = runMovora({"GREEN", "wait \"Copied 100000\" 10", "EXIT", "wait \"is unfinished\" 10", "OK",
	                           "wait \"Movie List of\"", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	// The disc's files (measured while it was still mounted): 720896 bytes.
	EXPECT_EQ(journalFrom(journalIndex("messagebox \"Copy DVD\""), 3),
	          "messagebox \"Copy DVD\" \"The copy in /hdd/dvd/TINY is unfinished: it holds 97.7 KB of "
	          "the disc's 704.0 KB (13%).\nThe job window was left while the copy ran.\n"
	          "The folder stays: it may be all that can be read from this disc.\" flags=0x81");
	EXPECT_EQ(readFile(kCopy + "/partial.vob").size(), 100000u);
	EXPECT_EQ(run.screenWith("Application finished!"), "");
}

// `cp -a /var/mnt/dvd/*` passes over a dot-file at the disc's top; the
// check compares with what the copy line copies, so a whole copy of such a
// disc is no unfinished one.
TEST_F(CopyCheckTest, ADotFileAtTheDiscsTopRaisesNoFalseAlarm)
{
	system("rm -rf /tmp/disc && cp -r " SOURCE_DIR "/fixtures/tiny_dvd /tmp/disc");
	writeFile("/tmp/disc/.DS_Store", std::string(6148, 'x'));
	writeFile("/tmp/disc/VIDEO_TS/.hidden", "inside a folder, cp copies it");
	ASSERT_EQ(system(("genisoimage -quiet -R -V TINY -o " + std::string(kDrive) + " /tmp/disc").c_str()), 0);
	RunResult run = runMovora({"GREEN", "wait \"Application finished!\" 30", "EXIT", "wait \"Movie List of\"", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_EQ(journalIndex("is unfinished"), -1);
	EXPECT_TRUE(exists(kCopy + "/VIDEO_TS/VTS_01_1.VOB"));
	EXPECT_TRUE(exists(kCopy + "/VIDEO_TS/.hidden"));
	EXPECT_FALSE(exists(kCopy + "/.DS_Store"));
}

// Without a readable disc the notice says so, and no text speaks of a disc
// of 0 bytes: neither the progress (the mount stalls, so it shows) nor the
// notice. The folder is made and stays, as for any copy.
TEST_F(CopyCheckTest, ADriveWithoutAReadableDiscIsToldPlainly)
{
	struct Case { const char *name; std::function<void()> drive; };
	const std::vector<Case> cases = {
		{"empty tray", [] { writeFile(kDrive, ""); }},
		{"no ISO 9660 volume", [] { writeFile(kDrive, std::string(1 << 20, '\0')); }},
	};
	wrap("mount", "echo stalling; sleep 6\nPATH=${PATH#/tmp/wrapbin:}\nexec mount \"$@\"\n");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		system("rm -rf /hdd/dvd/*");
		c.drive();
		const int from = (int)journal().size();
		RunResult run = runMovora({"GREEN", "wait \"Copied 0 bytes\" 15", "wait \"Application finished!\" 30", "EXIT",
		                           "wait \"holds no readable disc\" 10", "OK", "wait \"Movie List of\"", "EXIT"});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_GE(journalIndex("messagebox \"Copy DVD\" \"The drive /dev/cdroms/cdrom0 holds no readable disc, so "
		                       "nothing was copied into /hdd/dvd/New_Folder.\" flags=0x81", from),
		          from);
		for (const std::string &screen : run.screens)
			EXPECT_EQ(screen.find("of 0 bytes"), std::string::npos) << screen;
		EXPECT_EQ(journalIndex("0 bytes (0%)", from), -1);
		EXPECT_TRUE(exists("/hdd/dvd/New_Folder"));
	}
}

// The job window says itself that the copy could not start; no second
// notice. The folder made for the copy stays, empty, as any copy's does.
TEST_F(CopyCheckTest, ACopyThatCannotStartKeepsItsEmptyFolder)
{
	eConsoleAppContainer::shell = "/nonexistent/sh";
	RunResult run = runMovora({"GREEN", "wait \"couldn't run\" 10", "OK", "wait \"Movie List of\" 10", "EXIT"});
	eConsoleAppContainer::shell = "/bin/sh";
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_TRUE(exists(kCopy));
	EXPECT_EQ(outputOf("ls -A " + kCopy), "");
	EXPECT_EQ(journalIndex("is unfinished"), -1);
	EXPECT_FALSE(exists("/var/tmp/.copy_dvd.sh"));
}

} // namespace
