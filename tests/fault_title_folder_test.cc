// The title folder misbehaving: unreadable even for root, removed while
// its list is on the screen, or holding 10,000 titles.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <devices.h>

#include "harness.h"

namespace
{
class TitleFolderFaultTest : public BoxTest
{
};

// Root reads every folder, so the folder is made to fail otherwise: a
// file stands where it should be, or it is a link that loops.
TEST_F(TitleFolderFaultTest, AnUnreadableFolderGivesTheDriveRowAlone)
{
	struct Case { const char *name; std::function<void()> make; };
	const std::vector<Case> cases = {
		{"a file in its place", [] { writeFile("/hdd/dvd", "not a folder"); }},
		{"a link that loops", [] { symlink("/hdd/dvd", "/hdd/dvd"); }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		system("rm -rf /hdd/*");
		writeFile(kDrive, "");
		c.make();
		writeFile(kJournalPath, "");
		RunResult r = runMovora({"wait \"Movie List of /hdd/dvd\"", "DOWN", "RED", "wait \"cannot be deleted\"", "OK",
		                         "wait \"Movie List of\"", "EXIT"});
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_NE(r.screenWith("Play movie from Device /dev/cdroms/cdrom0"), "");
		EXPECT_EQ(journalIndex("[Calcina] added"), journalIndex("[Calcina] added Device"));
		EXPECT_EQ(journalIndex("child start"), -1);
		if (std::string(c.name) == "a file in its place") {
			EXPECT_EQ(readFile("/hdd/dvd"), "not a folder");
		}
	}
	// The host still works with a good folder.
	system("rm -rf /hdd/dvd");
	makeDvdFolder("/hdd/dvd/MOVIE");
	RunResult r = runMovora({"wait \"MOVIE\"", "EXIT"});
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
}

// The player stand-in removes the whole title folder while the list still
// shows its rows: delete, burn and play on a vanished row do no harm, and
// the next rebuild shows the truth.
TEST_F(TitleFolderFaultTest, TheFolderRemovedWhileItsListIsShown)
{
	writeFile(kDrive, "");
	makeDvdFolder("/hdd/dvd/MOVIE");
	makeDirs("/hdd/dvd_tools/bin");
	for (const char *tool : {"growisofs", "mkisofs"})
		installStandin(tool, std::string("/hdd/dvd_tools/bin/") + tool);
	writeFile("/var/dvd/vobplay", "#!/bin/sh\nrm -rf /hdd/dvd\n", 0755);
	RunResult r = runMovora({"wait \"MOVIE\"", "OK", "wait \"MOVIE\"",
	                         // The drive row was played; now MOVIE, which is gone.
	                         "DOWN", "RED", "wait \"MOVIE\"",
	                         "YELLOW", "wait \"Application finished!\"", "EXIT", "wait \"MOVIE\"",
	                         "OK", "wait \"MOVIE\"",
	                         "BLUE", "wait \"Enter the Device of your DVD-R:\"", "EXIT", "wait \"Movie List of\"",
	                         "EXIT"});
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
	EXPECT_FALSE(exists("/hdd/dvd"));
	// Delete saw the title gone and ran nothing; burn handed growisofs the path.
	EXPECT_EQ(journalIndex(".delete_movie.sh"), -1);
	EXPECT_GE(journalIndex("growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0|-dvd-video|-udf|-V|MOVIE|/hdd/dvd/MOVIE"),
	          0);
	// The rebuilt list after the configuration window has the drive alone.
	ASSERT_GE(r.screens.size(), 2u);
	EXPECT_EQ(r.screens[r.screens.size() - 2].find("MOVIE"), std::string::npos);
	EXPECT_FALSE(eRCInput::getInstance()->islocked());
}

TEST_F(TitleFolderFaultTest, TenThousandTitles)
{
	makeDirs("/hdd/dvd");
	for (int i = 0; i < 10000; ++i)
	{
		char name[64];
		snprintf(name, sizeof name, "/hdd/dvd/T%05d.ISO", i);
		std::ofstream(name) << i;
	}
	installStandin("vobplay", "/var/dvd/vobplay");
	RunResult r = runMovora({"wait \"T00000.ISO\" 60", "DOWN", "DOWN", "RED", "wait \"Application finished!\" 60",
	                         "EXIT", "wait \"T00003.ISO\" 60", "DOWN", "OK", "wait \"Movie List of\" 60", "EXIT"});
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
	EXPECT_FALSE(exists("/hdd/dvd/T00002.ISO"));
	int left = 0;
	for (int i = 0; i < 10000; ++i)
	{
		char name[64];
		snprintf(name, sizeof name, "/hdd/dvd/T%05d.ISO", i);
		left += exists(name) && readFile(name) == std::to_string(i);
	}
	EXPECT_EQ(left, 9999);
	EXPECT_GE(journalIndex("player vobplay [/hdd/dvd/T00001.ISO]"), 0);
	EXPECT_GE(journalIndex("[Calcina] added ISO: T09999.ISO"), 0);
}
}
