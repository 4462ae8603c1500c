// A drive node that is there but cannot be read, even by root: a block
// device whose driver is missing (open fails), or a folder in its place
// (read fails). Copy names the folder New_Folder and shows the tools'
// complaints, burn and the media tools run, nothing on the disk is lost.

#include <errno.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <functional>
#include <string>
#include <vector>

#include "disc_label.h"
#include "harness.h"

namespace
{
const char *kTools = "/hdd/dvd_tools/bin";

class DriveFaultTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		makeDvdFolder("/hdd/dvd/MOVIE");
		for (const char *tool : {"growisofs", "mkisofs", "dvd+rw-mediainfo"})
			installStandin(tool, std::string(kTools) + "/" + tool);
	}
};

TEST_F(DriveFaultTest, AnUnreadableDriveLosesNothing)
{
	struct Case { const char *name; std::function<bool()> make; };
	const std::vector<Case> cases = {
		// Major 240 is reserved for local use: no driver answers it. The
		// box's root may make no device node (it is nobody outside the
		// box); the box then has none to test with.
		{"a node without a driver", [] { return mknod(kDrive, S_IFBLK | 0660, makedev(240, 0)) == 0 || errno == EPERM; }},
		{"a folder in its place", [] { return mkdir(kDrive, 0755) == 0; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		system("rm -rf /dev/cdroms/cdrom0 /hdd/dvd/New_Folder");
		ASSERT_TRUE(c.make());
		if (!exists(kDrive))
			continue;
		EXPECT_EQ(readDiscLabel(kDrive), "");
		writeFile(kJournalPath, "");

		RunResult r = runMovora({"GREEN", "wait \"Application finished!\" 20", "EXIT", "wait \"holds no readable disc\"", "OK",
		                         "wait \"Movie List of\"",
		                         // Rows: the drive, MOVIE (the empty New_Folder is no title).
		                         "DOWN", "YELLOW", "wait \"Application finished!\"", "EXIT", "wait \"Movie List of\"",
		                         "BLUE", "wait \"Enter the Device of your DVD-R:\"", "GREEN",
		                         "wait \"Eject CD/DVD media\"", "DOWN", "DOWN", "DOWN", "OK",
		                         "wait \"Application finished!\"", "EXIT", "wait \"Eject CD/DVD media\"", "EXIT",
		                         "wait \"Enter the Device of your DVD-R:\"", "EXIT", "wait \"Movie List of\"",
		                         "EXIT"});
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		// Copy: the folder is made, the script's mount says why it failed.
		EXPECT_TRUE(exists("/hdd/dvd/New_Folder"));
		EXPECT_GE(journalIndex("debug [Movora] creating folder for  -- New_Folder!!"), 0);
		EXPECT_NE(r.screenWith("mount:"), "");
		EXPECT_GE(journalIndex("messagebox \"Copy DVD\" \"The drive /dev/cdroms/cdrom0 holds no readable disc, so nothing was copied into /hdd/dvd/New_Folder."), 0);
		EXPECT_GE(journalIndex("growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0|-dvd-video|-udf|-V|MOVIE|/hdd/dvd/MOVIE"),
		          0);
		EXPECT_GE(journalIndex("dvd+rw-mediainfo /dev/cdroms/cdrom0"), 0);
		EXPECT_TRUE(exists("/hdd/dvd/MOVIE/VIDEO_TS/VIDEO_TS.IFO"));
		EXPECT_TRUE(exists(kDrive));
	}
}
}

// The remote control's own FIFO set as the drive (the configuration window
// takes any path): green reads no label from it and never waits on it, the
// copy's mount says why it failed, and the keys after it are delivered.
TEST_F(DriveFaultTest, AFifoAsTheDriveNeverFreezesTheGui)
{
	ASSERT_TRUE(exists("/dev/rc0"));
	storeText("/movora/dvd/device", "/dev/rc0");
	RunResult r = runMovora({"GREEN", "wait \"Application finished!\" 20", "EXIT", "wait \"holds no readable disc\"", "OK",
	                         "wait \"Movie List of\"", "DOWN", "YELLOW", "wait \"Application finished!\"", "EXIT",
	                         "wait \"Movie List of\"", "EXIT"});
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
	EXPECT_GE(journalIndex("debug [Movora] creating folder for  -- New_Folder!!"), 0);
	EXPECT_NE(r.screenWith("mount:"), "");
	EXPECT_GE(journalIndex("messagebox \"Copy DVD\" \"The drive /dev/rc0 holds no readable disc"), 0);
	EXPECT_GE(journalIndex("growisofs -use-the-force-luke=tty|-Z|/dev/rc0|-dvd-video|-udf|-V|MOVIE|/hdd/dvd/MOVIE"), 0)
		<< "the key after the message box was delivered";
}
