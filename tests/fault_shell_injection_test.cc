// Every command line the plug-ins build, fed with names that would run a
// command if any value went into the line unescaped. Each injected command
// would append a line "INJECTED" to the journal; none may appear, and the
// tools must receive each name whole, as one argument.

#include <string>
#include <vector>

#include "harness.h"
#include "settings.h"

namespace
{
// A file name (no "/", no newline) that carries five ways to run a command.
const std::string kEvil =
	"t;echo INJECTED>>$STBHOST_JOURNAL;$(echo INJECTED>>$STBHOST_JOURNAL)`echo INJECTED>>$STBHOST_JOURNAL`"
	"|echo INJECTED>>$STBHOST_JOURNAL&echo INJECTED>>$STBHOST_JOURNAL' \"(x):*?~#";

class ShellInjectionTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		makeDirs("/hdd/dvd");
	}

	bool injected()
	{
		for (const std::string &line : journal())
			if (line == "INJECTED")
				return true;
		return false;
	}

	std::string lineStarting(const std::string &prefix)
	{
		for (const std::string &line : journal())
			if (line.compare(0, prefix.size(), prefix) == 0)
				return line;
		return "";
	}

	void installTools(const std::string &folder)
	{
		for (const char *tool : {"growisofs", "mkisofs", "dvd+rw-format", "dvd+rw-mediainfo", "eject"})
			installStandin(tool, folder + "/" + tool);
	}
};

// Play: the title's path and the player folder.
TEST_F(ShellInjectionTest, PlayPassesTheTitleAndUsesThePlayerFolderWhole)
{
	const std::string player = "/var/dvd/" + kEvil;
	installStandin("vobplay", player + "/vobplay");
	storeText("/movora/bin/vobplaypath", player);
	for (const std::string &title : {"/hdd/dvd/" + kEvil, "/hdd/dvd/" + kEvil + ".iso"})
	{
		SCOPED_TRACE(title);
		system("rm -rf /hdd/dvd/*");
		if (title.back() == 'o')
			writeFile(title, "image");
		else
			makeDvdFolder(title);
		writeFile(kJournalPath, "");
		RunResult run = runMovora({"OK", "wait \"Movie List of\" 10", "EXIT"});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_EQ(lineStarting("player vobplay"), "player vobplay [" + title + "]");
		EXPECT_EQ(lineStarting("player cwd="), "player cwd=" + player + " LD_LIBRARY_PATH=" + player +
		                                           " DVDCSS_CACHE=/tmp/dvdcss");
		EXPECT_FALSE(injected());
	}
}

// Burn: the title, the tools folder, the drive and the speed.
TEST_F(ShellInjectionTest, BurnGivesGrowisofsEachValueAsOneArgument)
{
	const std::string tools = "/hdd/" + kEvil;
	const std::string drive = "/dev/cdroms/" + kEvil;
	installTools(tools);
	writeFile(drive, "");
	storeText("/movora/bin/burnpath", tools);
	storeText("/movora/dvd/device", drive);
	storeText("/movora/settings/speed", "8;echo INJECTED>>$STBHOST_JOURNAL");
	struct Case { std::string title; std::string args; };
	const std::vector<Case> cases = {
		{"/hdd/dvd/" + kEvil + ".ISO", "growisofs -use-the-force-luke=tty|-Z|" + drive + "=/hdd/dvd/" + kEvil +
		                                   ".ISO|-speed=8;echo INJECTED>>$STBHOST_JOURNAL"},
		{"/hdd/dvd/" + kEvil, "growisofs -use-the-force-luke=tty|-Z|" + drive + "|-dvd-video|-udf|-V|" + kEvil.substr(0, 32) +
		                          "|/hdd/dvd/" + kEvil + "|-speed=8;echo INJECTED>>$STBHOST_JOURNAL"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.title);
		system("rm -rf /hdd/dvd/*");
		if (c.title.back() == 'O')
			writeFile(c.title, "image");
		else
			makeDvdFolder(c.title);
		writeFile(kJournalPath, "");
		RunResult run = runMovora({"DOWN", "YELLOW", "wait \"Application finished!\" 10", "EXIT", "EXIT"});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_EQ(lineStarting("growisofs "), c.args);
		EXPECT_FALSE(injected());
	}
}

// Delete: the title's path reaches echo and rm as one word.
TEST_F(ShellInjectionTest, DeleteRemovesOnlyTheNamedTitle)
{
	for (const std::string &title : {"/hdd/dvd/" + kEvil, "/hdd/dvd/" + kEvil + ".iso"})
	{
		SCOPED_TRACE(title);
		system("rm -rf /hdd/dvd/*");
		if (title.back() == 'o')
			writeFile(title, "image");
		else
			makeDvdFolder(title);
		makeDvdFolder("/hdd/dvd/zzkeep");
		writeFile("/hdd/dvd/t", "a neighbour the first word would name");
		writeFile(kJournalPath, "");
		RunResult run = runMovora({"RED", "wait \"Application finished!\" 10", "EXIT", "EXIT"});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_FALSE(exists(title));
		EXPECT_TRUE(exists("/hdd/dvd/zzkeep/VIDEO_TS/VIDEO_TS.IFO"));
		EXPECT_TRUE(exists("/hdd/dvd/t"));
		EXPECT_FALSE(injected());
	}
}

// Copy: the title folder from the settings and the drive.
TEST_F(ShellInjectionTest, CopyMakesTheFolderInsideTheNamedTitleFolder)
{
	const std::string titles = "/hdd/" + kEvil;
	const std::string drive = "/dev/cdroms/" + kEvil;
	makeIsoImage(drive, "FILM");
	makeDirs(titles);
	storeText("/movora/settings/moviepath", titles);
	storeText("/movora/dvd/device", drive);
	RunResult run = runMovora({"GREEN", "wait \"Application finished!\" 20", "EXIT", "wait \"Movie List of\"", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	// A disc mounted in user space shows its plain ISO 9660 names in lower case.
	EXPECT_TRUE(exists(titles + "/FILM/VIDEO_TS/VIDEO_TS.IFO") || exists(titles + "/FILM/video_ts/video_ts.ifo"));
	EXPECT_FALSE(exists("/hdd/t"));
	EXPECT_FALSE(injected());
}

// The media tools: mount, erase, media information and eject with the
// drive and the tools folder of the settings.
TEST_F(ShellInjectionTest, MediaToolsGiveEachToolTheDriveAsOneArgument)
{
	const std::string tools = "/hdd/" + kEvil;
	const std::string drive = "/dev/cdroms/" + kEvil;
	installTools(tools);
	makeIsoImage(drive, "FILM");
	storeText("/movora/bin/burnpath", tools);
	storeText("/movora/dvd/device", drive);
	RunResult run = runMovora({"BLUE", "wait \"Enter the Device of your DVD-R:\"", "GREEN",
	                           "wait \"Eject CD/DVD media\"",
	                           "OK", "wait \"Sucesfully  mounted\"", "OK", "wait \"Eject CD/DVD media\"",
	                           "DOWN", "OK", "wait \"Sucesfully  unmounted\"", "OK", "wait \"Eject CD/DVD media\"",
	                           "DOWN", "OK", "wait \"Application finished!\"", "EXIT", "wait \"Eject CD/DVD media\"",
	                           "DOWN", "OK", "wait \"Application finished!\"", "EXIT", "wait \"Eject CD/DVD media\"",
	                           "DOWN", "OK", "wait \"Eject CD/DVD media\"",
	                           "EXIT", "wait \"Enter the Device of your DVD-R:\"", "EXIT", "wait \"Movora 0.51\"",
	                           "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_EQ(lineStarting("dvd+rw-format "), "dvd+rw-format -force|" + drive);
	EXPECT_EQ(lineStarting("dvd+rw-mediainfo "), "dvd+rw-mediainfo " + drive);
	EXPECT_EQ(lineStarting("eject "), "eject " + drive);
	EXPECT_FALSE(injected());
}
}
