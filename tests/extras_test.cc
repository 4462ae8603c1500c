// The media tools menu: its rows, and each command with stand-in tools in
// the tools folder and a drive in the box.

#include <sys/mount.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include <elistbox.h>
#include <eskin.h>

#include "harness.h"
#include "journal.h"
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

	// Main window, BLUE, GREEN into the menu, the row's keys, then `after`
	// (which ends back in the menu); the script leaves the three windows.
	// `typing` runs in the configuration window before GREEN.
	RunResult runRow(const std::vector<std::string> &row, const std::vector<std::string> &after,
	                 const std::vector<std::string> &typing = {})
	{
		std::vector<std::string> keys = {"BLUE", "wait \"Enter the Device of your DVD-R:\""};
		keys.insert(keys.end(), typing.begin(), typing.end());
		keys.insert(keys.end(), {"GREEN", "wait \"Eject CD/DVD media\""});
		keys.insert(keys.end(), row.begin(), row.end());
		keys.insert(keys.end(), after.begin(), after.end());
		keys.insert(keys.end(), {"wait \"Eject CD/DVD media\"", "EXIT", "wait \"Enter the Device of your DVD-R:\"",
		                         "EXIT", "wait \"Movora 0.51\"", "EXIT"});
		return runMovora(keys);
	}

	int menuShown() { return journalIndex("show \"Extras\""); }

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

// When a line starting with each of `lines` first appeared in the journal, watched from
// another thread while `body` runs.
std::map<std::string, std::chrono::steady_clock::time_point> whenJournaled(const std::vector<std::string> &lines,
                                                                           const std::function<void()> &body)
{
	std::map<std::string, std::chrono::steady_clock::time_point> seen;
	std::atomic<bool> running{true};
	const size_t from = Journal::lines().size();
	std::thread watcher([&] {
		size_t next = from;
		while (running)
		{
			const std::vector<std::string> now = Journal::lines();
			const auto at = std::chrono::steady_clock::now();
			for (; next < now.size(); ++next)
				for (const std::string &line : lines)
					if (now[next].rfind(line, 0) == 0 && !seen.count(line))
						seen[line] = at;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	});
	body();
	running = false;
	watcher.join();
	return seen;
}

// The failure box runs modally, stays a second after the viewer closed it,
// and only then goes; the menu answers again after that.
TEST_F(ExtrasTest, FailedMountShowsTheFailureBoxForASecondMore)
{
	// An empty drive file holds no file system.
	const std::string closed = "exec end \"check filesystem...\"", hidden = "hide \"check filesystem...\"";
	RunResult r;
	auto at = whenJournaled({closed, hidden}, [&] { r = runRow(kMount, {"wait \"could not mount\"", "OK"}); });
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_GE(journalIndex("messagebox \"check filesystem...\" \"could not mount the filesystem... \" flags=0x81"), 0);
	EXPECT_EQ(journalIndex("Sucesfully"), -1);
	EXPECT_FALSE(mounted("/var/mnt/dvd"));
	ASSERT_TRUE(at.count(closed) && at.count(hidden));
	// The host's second is armed a moment before the end of the modal run
	// is journaled (13 ms under the receiver's emulation): a load only
	// makes the gap longer, never shorter.
	EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(at[hidden] - at[closed]).count(), 900);
	EXPECT_LT(journalIndex(closed), journalIndex(hidden));
}

// The menu makes a missing mount point with its own line, "mkdir
// /var/mnt/dvd", without -p.
TEST_F(ExtrasTest, TheMenuMakesTheMountPointWithItsOwnLine)
{
	rmdir("/var/mnt/dvd");
	makeDirs("/tmp/capbin");
	writeFile("/tmp/capbin/mkdir",
	          "#!/bin/sh\necho \"mkdir $*\" >> /tmp/mkdir_lines\nPATH=${PATH#/tmp/capbin:}\nexec mkdir \"$@\"\n", 0755);
	const std::string path = getenv("PATH");
	setenv("PATH", ("/tmp/capbin:" + path).c_str(), 1);
	{
		movora_Extras menu;
	}
	setenv("PATH", path.c_str(), 1);
	EXPECT_EQ(readFile("/tmp/mkdir_lines"), "mkdir /var/mnt/dvd\n");
	EXPECT_TRUE(exists("/var/mnt/dvd"));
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
	EXPECT_EQ(linesStarting(journal(), {"dvd+rw-format"}), (std::vector<std::string>{"dvd+rw-format -force|/dev/cdroms/cdrom0"}));
	EXPECT_EQ(journalIndex("messagebox"), -1);
}

TEST_F(ExtrasTest, MissingToolsAreReportedAndNothingRuns)
{
	struct Case { std::vector<std::string> row; const char *tool; };
	for (const Case &c : {Case{kErase, "dvd+rw-format"}, Case{kEject, "eject"}})
	{
		SCOPED_TRACE(c.tool);
		int from = (int)journal().size();
		// Erase would start a child; eject would run through system(), whose
		// shell tells on standard error that the tool is not there.
		testing::internal::CaptureStderr();
		RunResult r = runRow(c.row, {"wait \"was not found\"", "OK"});
		const std::string errors = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(r.scriptFailed);
		std::string text = std::string("Needed binary:  ") + c.tool + " was not found in " + kTools + " !!!!";
		EXPECT_GE(journalIndex("messagebox \"Missing Binary...\" \"" + text + "\" flags=0x1", from), 0);
		EXPECT_EQ(journalIndex("child start", from), -1);
		EXPECT_EQ(errors.find(std::string(kTools) + "/"), std::string::npos) << errors;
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
	EXPECT_EQ(linesStarting(journal(), {"eject"}), (std::vector<std::string>{"eject /dev/cdroms/cdrom0"}));
	EXPECT_EQ(journalIndex("messagebox"), -1);
}

// Blanks in the device and the tools folder, and a trailing "/" on the
// folder, typed into the configuration window: each stays one shell word,
// and what was typed is saved as it stands before the menu reads it.
TEST_F(ExtrasTest, FoldersWithBlanksStayOneArgument)
{
	const std::string device = "/dev/cdroms/dvd writer";
	const std::string tools = "/hdd/my tools/";
	makeIsoImage(device, "BLANKS");
	for (const char *tool : {"dvd+rw-format", "dvd+rw-mediainfo", "eject"})
		installStandin(tool, tools + tool);

	// The device field has the focus; the tools folder's field is next.
	std::vector<std::string> typing = {"OK"};
	typing.insert(typing.end(), std::string(kDrive).size(), "BACKSPACE");
	typing.insert(typing.end(), {"text \"" + device + "\"", "OK", "DOWN", "OK"});
	typing.insert(typing.end(), std::string(kTools).size(), "BACKSPACE");
	typing.insert(typing.end(), {"text \"" + tools + "\"", "OK"});

	RunResult r = runRow(kErase, {"wait \"format done\"", "EXIT", "wait \"Eject CD/DVD media\"", "DOWN", "OK",
	                              "wait \"Mounted Media\"", "EXIT", "wait \"Eject CD/DVD media\"", "DOWN", "OK",
	                              "wait \"Eject CD/DVD media\"", "UP", "UP", "UP", "UP", "OK", "wait \"Sucesfully\"",
	                              "OK"},
	                     typing);
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
	EXPECT_EQ(linesStarting(journal(), {"dvd+rw-format"}), (std::vector<std::string>{"dvd+rw-format -force|" + device}));
	EXPECT_EQ(linesStarting(journal(), {"dvd+rw-mediainfo"}), (std::vector<std::string>{"dvd+rw-mediainfo " + device}));
	EXPECT_EQ(linesStarting(journal(), {"eject"}), (std::vector<std::string>{"eject " + device}));
	EXPECT_GE(journalIndex("messagebox \"Burning DVD - mounting CD/DVD\" \"Sucesfully  mounted " + device +
	                       " to /var/mnt/dvd!!!!\" flags=0x11"), 0);
	EXPECT_TRUE(mounted("/var/mnt/dvd"));
	EXPECT_GE(journalIndex("debug mount /dev/cdroms/dvd\\ writer /var/mnt/dvd"), 0);
	// The tools' command lines, as the console and the mount ran them, are
	// clean shell.
	std::vector<std::string> commands = {"mount /dev/cdroms/dvd\\ writer /var/mnt/dvd"};
	for (const std::string &line : journal())
		if (line.compare(0, 12, "child start ") == 0)
			commands.push_back(line.substr(line.find(' ', 12) + 1));
	EXPECT_EQ(commands.size(), 3u);
	for (const std::string &command : commands)
		EXPECT_EQ(shellcheckFindings(command), "") << command;
	// Saved by GREEN, before the menu showed.
	const int green = journalIndex("key GREEN");
	ASSERT_GE(green, 0);
	const int menu = menuShown();
	for (const std::string &line : {"store set /movora/bin/burnpath=" + tools, "store set /movora/dvd/device=" + device})
	{
		const int saved = journalIndex(line, green);
		EXPECT_GT(saved, green) << line;
		EXPECT_LT(saved, menu) << line;
	}
}
}
