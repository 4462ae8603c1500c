// The media tools menu: its rows, and each command with stand-in tools in
// the tools folder and a drive in the box.

#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <elistbox.h>
#include <eskin.h>

#include "harness.h"
#include "movora_extras.h"

namespace
{
const char *const kTools = "/hdd/dvd_tools/bin";

// Menu rows as the keys that choose them (separators are skipped).
const std::vector<std::string> kMount = {"OK"};
const std::vector<std::string> kUnmount = {"DOWN", "OK"};
const std::vector<std::string> kErase = {"DOWN", "DOWN", "OK"};
const std::vector<std::string> kInfo = {"DOWN", "DOWN", "DOWN", "OK"};
const std::vector<std::string> kEject = {"DOWN", "DOWN", "DOWN", "DOWN", "OK"};

bool mounted(const std::string &point)
{
	std::ifstream in("/proc/self/mounts");
	std::string source, target, rest;
	while (in >> source >> target && std::getline(in, rest))
		if (target == point)
			return true;
	return false;
}

class ExtrasTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		writeFile(kDrive, "");
		makeDirs(kTools);
	}

	void useFolders(const std::string &device, const std::string &tools)
	{
		storeText("/movora/dvd/device", device);
		storeText("/movora/bin/burnpath", tools);
	}

	// Main window, BLUE, GREEN into the menu, the row's keys, then `after`
	// (which ends back in the menu); the script leaves the three windows.
	RunResult runRow(const std::vector<std::string> &row, const std::vector<std::string> &after)
	{
		std::vector<std::string> keys = {"BLUE", "wait \"Enter the Device of your DVD-R:\"", "GREEN",
		                                 "wait \"Eject CD/DVD media\""};
		keys.insert(keys.end(), row.begin(), row.end());
		keys.insert(keys.end(), after.begin(), after.end());
		keys.insert(keys.end(), {"wait \"Eject CD/DVD media\"", "EXIT", "wait \"Enter the Device of your DVD-R:\"",
		                         "EXIT", "wait \"Movora 0.51\"", "EXIT"});
		return runMovora(keys);
	}

	int menuShown() { return journalIndex("show \"Extras\""); }

	std::vector<std::string> linesStarting(const std::string &prefix)
	{
		std::vector<std::string> out;
		for (const std::string &line : journal())
			if (line.compare(0, prefix.size(), prefix) == 0)
				out.push_back(line);
		return out;
	}
};

TEST_F(ExtrasTest, MenuHasFiveRowsAndThreeSeparators)
{
	movora_Extras menu;
	EXPECT_EQ(menu.getText(), "Extras");
	const char *rows[] = {"Mount CD/DVD", "UnMount CD/DVD", 0, "Erase DVD+-RW media", 0, "CD/DVD media info", 0,
	                      "Eject CD/DVD media"};
	const char *helps[] = {"Mount CD/DVD", "UnMount CD/DVD", 0, "erase DVD+-RW media", 0,
	                       "show infos about inserted media", 0, "Eject CD/DVD media"};
	ASSERT_EQ(menu.list.getCount(), 8);
	for (int i = 0; i < 8; i++)
	{
		eListBoxEntry *entry = menu.list.entryAt(i);
		if (!rows[i])
		{
			auto *separator = dynamic_cast<eListBoxEntrySeparator *>(entry);
			ASSERT_NE(separator, nullptr) << i;
			EXPECT_EQ(separator->getPixmap()->name, "listbox.separator");
			continue;
		}
		auto *row = dynamic_cast<eListBoxEntryMenu *>(entry);
		ASSERT_NE(row, nullptr) << i;
		EXPECT_EQ(row->getText(), rows[i]);
		EXPECT_EQ(row->getHelpText(), helps[i]);
	}
	// The mount point is made when the menu is built.
	EXPECT_TRUE(exists("/var/mnt/dvd"));
}

TEST_F(ExtrasTest, MountsTheDiscInTheDrive)
{
	makeIsoImage(kDrive, "MYDISC");
	RunResult r = runRow(kMount, {"wait \"Sucesfully\"", "OK"});
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_GE(journalIndex("debug mount /dev/cdroms/cdrom0 /var/mnt/dvd", menuShown()), 0);
	EXPECT_GE(journalIndex("messagebox \"Burning DVD - mounting CD/DVD\" "
	                       "\"Sucesfully  mounted /dev/cdroms/cdrom0 to /var/mnt/dvd!!!!\" flags=0x11"), 0);
	EXPECT_TRUE(mounted("/var/mnt/dvd"));
	EXPECT_TRUE(exists("/var/mnt/dvd/VIDEO_TS") || exists("/var/mnt/dvd/video_ts"));
}

TEST_F(ExtrasTest, FailedMountShowsTheFailureBox)
{
	// An empty drive file holds no file system.
	RunResult r = runRow(kMount, {"wait \"could not mount\"", "OK"});
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_GE(journalIndex("messagebox \"check filesystem...\" \"could not mount the filesystem... \" flags=0x81"), 0);
	EXPECT_EQ(journalIndex("Sucesfully"), -1);
	EXPECT_FALSE(mounted("/var/mnt/dvd"));
}

TEST_F(ExtrasTest, UnmountsAMountedMountPoint)
{
	makeDirs("/var/mnt/dvd");
	ASSERT_EQ(mount("none", "/var/mnt/dvd", "tmpfs", 0, 0), 0);
	RunResult r = runRow(kUnmount, {"wait \"Sucesfully\"", "OK"});
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_GE(journalIndex("messagebox \"Burning DVD - mounting CD/DVD\" "
	                       "\"Sucesfully  unmounted /var/mnt/dvd!!!!\" flags=0x11"), 0);
	EXPECT_FALSE(mounted("/var/mnt/dvd"));
}

TEST_F(ExtrasTest, UnmountWithNothingMountedShowsTheFailureBox)
{
	RunResult r = runRow(kUnmount, {"wait \"could not unmount\"", "OK"});
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_GE(journalIndex("messagebox \"check filesystem...\" \"could not unmount the filesystem... \" flags=0x81"), 0);
}

TEST_F(ExtrasTest, EraseRunsTheFormatToolInTheConsole)
{
	installStandin("dvd+rw-format", std::string(kTools) + "/dvd+rw-format");
	RunResult r = runRow(kErase, {"wait \"format done\"", "EXIT"});
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_EQ(linesStarting("dvd+rw-format"), (std::vector<std::string>{"dvd+rw-format -force|/dev/cdroms/cdrom0"}));
	EXPECT_EQ(journalIndex("messagebox"), -1);
}

TEST_F(ExtrasTest, MissingToolsAreReportedAndNothingRuns)
{
	struct Case { std::vector<std::string> row; const char *tool; };
	for (const Case &c : {Case{kErase, "dvd+rw-format"}, Case{kEject, "eject"}})
	{
		SCOPED_TRACE(c.tool);
		int from = (int)journal().size();
		RunResult r = runRow(c.row, {"wait \"was not found\"", "OK"});
		EXPECT_FALSE(r.scriptFailed);
		std::string text = std::string("Needed binary:  ") + c.tool + " was not found in " + kTools + " !!!!";
		EXPECT_GE(journalIndex("messagebox \"Missing Binary...\" \"" + text + "\" flags=0x1", from), 0);
		EXPECT_EQ(journalIndex("child start", from), -1);
	}
}

TEST_F(ExtrasTest, MediaInfoWithoutTheToolShowsTheShellsComplaint)
{
	RunResult r = runRow(kInfo, {"wait \"not found\"", "EXIT"});
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_NE(r.screenWith("not found").find("dvd+rw-mediainfo"), std::string::npos);
	EXPECT_GE(journalIndex("child start"), 0);
	EXPECT_EQ(journalIndex("messagebox"), -1);
}

TEST_F(ExtrasTest, EjectRunsTheToolWithoutAMessage)
{
	installStandin("eject", std::string(kTools) + "/eject");
	RunResult r = runRow(kEject, {});
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_EQ(linesStarting("eject"), (std::vector<std::string>{"eject /dev/cdroms/cdrom0"}));
	EXPECT_EQ(journalIndex("messagebox"), -1);
}

// Blanks in the device and the tools folder, and a trailing "/" on the
// folder: each stays one shell word, and what was typed is stored as is.
TEST_F(ExtrasTest, FoldersWithBlanksStayOneArgument)
{
	const std::string device = "/dev/cdroms/dvd writer";
	const std::string tools = "/hdd/my tools/";
	useFolders(device, tools);
	makeIsoImage(device, "BLANKS");
	for (const char *tool : {"dvd+rw-format", "dvd+rw-mediainfo", "eject"})
		installStandin(tool, tools + tool);

	RunResult r = runRow(kErase, {"wait \"format done\"", "EXIT", "wait \"Eject CD/DVD media\"", "DOWN", "OK",
	                              "wait \"Mounted Media\"", "EXIT", "wait \"Eject CD/DVD media\"", "DOWN", "OK",
	                              "wait \"Eject CD/DVD media\"", "UP", "UP", "UP", "UP", "OK", "wait \"Sucesfully\"",
	                              "OK"});
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_EQ(linesStarting("dvd+rw-format"), (std::vector<std::string>{"dvd+rw-format -force|" + device}));
	EXPECT_EQ(linesStarting("dvd+rw-mediainfo"), (std::vector<std::string>{"dvd+rw-mediainfo " + device}));
	EXPECT_EQ(linesStarting("eject"), (std::vector<std::string>{"eject " + device}));
	EXPECT_GE(journalIndex("messagebox \"Burning DVD - mounting CD/DVD\" \"Sucesfully  mounted " + device +
	                       " to /var/mnt/dvd!!!!\" flags=0x11"), 0);
	EXPECT_TRUE(mounted("/var/mnt/dvd"));
	EXPECT_GE(journalIndex("debug mount /dev/cdroms/dvd\\ writer /var/mnt/dvd"), 0);
	EXPECT_GE(journalIndex("store set /movora/bin/burnpath=" + tools), 0);
	EXPECT_GE(journalIndex("store set /movora/dvd/device=" + device), 0);
}
}
