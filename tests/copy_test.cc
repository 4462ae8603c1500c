// Copying the disc in the drive into a new title folder.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <atomic>
#include <set>
#include <thread>

#include "harness.h"
#include "space_replace.h"
#include "unwritable_var_tmp.h"

namespace
{

const char *kScript = "/var/tmp/.copy_dvd.sh";
const char *kCaptured = "/tmp/copy_script.txt";
const std::vector<std::string> kCopyOnce = {"GREEN", "wait \"Application finished!\" 30", "EXIT", "EXIT"};

std::set<std::string> folderEntries(const std::string &folder)
{
	std::set<std::string> names;
	if (DIR *dir = opendir(folder.c_str()))
	{
		while (dirent *entry = readdir(dir))
			if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
				names.insert(entry->d_name);
		closedir(dir);
	}
	return names;
}

class CopyTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		savedPath_ = getenv("PATH");
	}
	void TearDown() override
	{
		setenv("PATH", savedPath_.c_str(), 1);
		BoxTest::TearDown();
	}

	// The disc in the drive: an image made by genisoimage whose label is
	// then set byte for byte (genisoimage would not take every label).
	void insertDisc(const std::string &label)
	{
		makeIsoImage(kDrive, "PLACEHOLDER");
		std::string field = label;
		field.resize(32, ' ');
		int fd = open(kDrive, O_WRONLY);
		ASSERT_GE(fd, 0);
		ASSERT_EQ(pwrite(fd, field.data(), 32, 32768 + 40), 32);
		close(fd);
	}

	// A `mount` first on PATH that keeps a copy of the running copy script
	// (and may stall), then hands over to the box's own mount.
	void wrapMount(const std::string &extra = "")
	{
		makeDirs("/tmp/capbin");
		writeFile("/tmp/capbin/mount",
		          "#!/bin/sh\ncat " + std::string(kScript) + " > " + kCaptured + "\n" + extra +
		              "PATH=${PATH#/tmp/capbin:}\nexec mount \"$@\"\n",
		          0755);
		setenv("PATH", ("/tmp/capbin:" + savedPath_).c_str(), 1);
	}

	static bool holdsTheDisc(const std::string &folder)
	{
		return exists(folder + "/video_ts/video_ts.ifo") || exists(folder + "/VIDEO_TS/VIDEO_TS.IFO");
	}

	std::string savedPath_;
};

TEST_F(CopyTest, CopiesIntoAFolderNamedAfterTheLabelAndRunsNothingElse)
{
	struct Case { std::string label, folder; };
	const std::vector<Case> cases = {
		{"MY MOVIE", "MYMOVIE"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZ_01234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_01234"},
		{"A;reboot", "A;reboot"},
		{"$(touch /tmp/x)", "$(touch_tmp_x)"},
		{"`touch /tmp/x`*", "`touch_tmp_x`*"},
		{"../../etc", ".._.._etc"},
		{"two\nlines", "two_lines"},
		{"..", "__"},
		{"Caf\xc3\xa9", "Caf\xc3\xa9"},
	};
	std::set<std::string> expected;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.label);
		insertDisc(c.label);
		const int from = (int)journal().size();
		RunResult run = runMovora(kCopyOnce);
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);

		expected.insert(c.folder);
		EXPECT_EQ(folderEntries("/hdd/dvd"), expected);
		EXPECT_TRUE(holdsTheDisc("/hdd/dvd/" + c.folder));
		EXPECT_FALSE(exists("/tmp/x"));
		EXPECT_EQ(folderEntries("/hdd"), std::set<std::string>({"dvd"}));
		EXPECT_FALSE(exists(kScript));
		EXPECT_FALSE(mountedOnDvd());
		// The label as read, fill spaces and all, then the folder's name.
		std::string label = c.label;
		label.resize(32, ' ');
		const std::string logged = "debug [Movora] creating folder for " + label + " -- " + c.folder + "!!";
		if (label.find('\n') == std::string::npos)
			EXPECT_EQ(linesStarting(journal(), {"debug [Movora] creating folder for "}, from),
			          std::vector<std::string>{logged});
		else
			EXPECT_GE(journalIndex("debug [Movora] creating folder for " + label.substr(0, label.find('\n')), from),
			          from);
		// The list was rebuilt with the new folder in it.
		EXPECT_GE(journalIndex("debug [Calcina] added DVD: " + c.folder), 0);
	}
}

TEST_F(CopyTest, WritesTheEightScriptLinesWithEscapedValues)
{
	struct Case { std::string label, folder; };
	const std::vector<Case> cases = {{"MY MOVIE", "MYMOVIE"}, {"A;reboot $HOME", "A;reboot$HOME"}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.label);
		rmdir("/var/mnt/dvd");
		insertDisc(c.label);
		wrapMount();
		runMovora(kCopyOnce);

		const std::string target = "/hdd/dvd/" + space_replace(c.folder);
		EXPECT_EQ(readFile(kCaptured), "#!/bin/sh\n"
		                               "mount /dev/cdroms/cdrom0 /var/mnt/dvd\n"
		                               "echo Please wait while /dev/cdroms/cdrom0 is\n"
		                               "echo copied to " + target + "...\n"
		                               "echo this may take several minutes!!!\n"
		                               "cp -a /var/mnt/dvd/* " + target + "\n"
		                               "status=$?; [ $status -ne 0 ] || mv -f " +
		                                   space_replace("/hdd/dvd/." + c.folder + ".copying") + " " +
		                                   space_replace("/hdd/dvd/." + c.folder + ".copied") + " 2>/dev/null" +
		                                   "; (exit $status)\n"
		                               "exit $?\n");
		EXPECT_EQ(shellcheckFindings(readFile(kCaptured)), "");
		// The mount point was made for the job; the script went after it.
		EXPECT_TRUE(exists("/var/mnt/dvd"));
		EXPECT_FALSE(exists(kScript));
		EXPECT_TRUE(holdsTheDisc("/hdd/dvd/" + c.folder));
	}
}

// A disc left mounted (from the media tools menu, say) is unmounted by
// force before the job mounts the one in the drive, and again after it.
TEST_F(CopyTest, AMountedMountPointIsUnmountedBeforeTheJob)
{
	insertDisc("MY MOVIE");
	makeDirs("/var/mnt/dvd");
	ASSERT_EQ(mount("none", "/var/mnt/dvd", "tmpfs", 0, 0), 0);
	writeFile("/var/mnt/dvd/left_mounted", "");
	wrapMount("grep -c ' /var/mnt/dvd ' /proc/mounts > /tmp/mounts_at_job\n");
	RunResult run = runMovora(kCopyOnce);
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_EQ(readFile("/tmp/mounts_at_job"), "0\n");
	EXPECT_TRUE(holdsTheDisc("/hdd/dvd/MYMOVIE"));
	EXPECT_FALSE(exists("/hdd/dvd/MYMOVIE/left_mounted"));
	EXPECT_FALSE(mountedOnDvd());
}

TEST_F(CopyTest, NumbersAFolderNameThatIsTaken)
{
	insertDisc("MY MOVIE");
	makeDirs("/hdd/dvd/MYMOVIE");
	for (int i = 1; i <= 10; ++i)
		makeDirs("/hdd/dvd/MYMOVIE_" + std::to_string(i));
	runMovora(kCopyOnce);
	EXPECT_TRUE(holdsTheDisc("/hdd/dvd/MYMOVIE_111"));
	EXPECT_FALSE(exists("/hdd/dvd/MYMOVIE_11"));
}

TEST_F(CopyTest, ADiscWithoutLabelGoesToNewFolderAndItsNumbers)
{
	struct Case { const char *name; std::function<void()> drive; bool readable; };
	const std::vector<Case> cases = {
		{"empty drive", [] { writeFile(kDrive, ""); }, false},
		{"unreadable drive", [] { makeDirs(kDrive); }, false},
		{"label of spaces", [this] { insertDisc(std::string(32, ' ')); }, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		system("rm -rf /hdd/dvd/* /dev/cdroms/cdrom0");
		c.drive();
		std::vector<std::string> keys;
		for (int i = 0; i < 3; ++i)
		{
			keys.insert(keys.end(), {"GREEN", "wait \"Application finished!\" 30", "EXIT"});
			// Nothing could be copied from a drive that cannot be read.
			if (!c.readable)
				keys.insert(keys.end(), {"wait \"holds no readable disc\" 10", "OK"});
		}
		keys.push_back("EXIT");
		RunResult run = runMovora(keys);
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_EQ(folderEntries("/hdd/dvd"), std::set<std::string>({"New_Folder", "New_Folder_1", "New_Folder_2"}));
		EXPECT_FALSE(exists(kScript));
	}
}

TEST_F(CopyTest, WithoutADriveNothingIsMade)
{
	RunResult run = runMovora({"GREEN", "wait \"No DVD/CD drive found\" 10", "OK", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_GE(journalIndex("messagebox \"No DVD/CD Drive found...\" \"No DVD/CD drive found in /dev/cdroms/cdrom0 !!!!\" flags=0x1"), 0);
	EXPECT_TRUE(folderEntries("/hdd/dvd").empty());
	EXPECT_EQ(journalIndex("child start"), -1);
	EXPECT_FALSE(exists(kScript));
}

TEST_F(CopyTest, AScriptThatCannotBeWrittenStartsNothingAndMakesNoFolder)
{
	insertDisc("MY MOVIE");
	for (UnwritableVarTmp::Kind kind : {UnwritableVarTmp::ReadOnly, UnwritableVarTmp::Full})
	{
		SCOPED_TRACE(kind);
		UnwritableVarTmp guard(kind, kScript, "#!/bin/sh\ntouch /hdd/stale_ran\n");
		ASSERT_TRUE(guard.ok());
		RunResult run = runMovora({"GREEN", "wait \"Could not write the job script\" 10", "OK", "EXIT"});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_GE(journalIndex("messagebox \"Movora 0.51\" \"Could not write the job script /var/tmp/.copy_dvd.sh"), 0);
		EXPECT_EQ(journalIndex("child start"), -1);
		EXPECT_TRUE(folderEntries("/hdd/dvd").empty());
		EXPECT_FALSE(exists("/hdd/stale_ran"));
	}
}

TEST_F(CopyTest, LeavingTheJobEndsItBeforeTheListIsRebuilt)
{
	insertDisc("MY MOVIE");
	wrapMount("echo stalling; sleep 30\n");
	RunResult run = runMovora({"GREEN", "wait \"stalling\" 10", "EXIT", "wait \"is unfinished\" 10", "OK", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	int start = journalIndex("child start ");
	ASSERT_GE(start, 0);
	pid_t job = atoi(journal()[start].c_str() + strlen("child start "));
	int killed = journalIndex("child killed " + std::to_string(job));
	ASSERT_GE(killed, 0);
	EXPECT_GT(journalIndex("debug [Calcina] added Device: /dev/cdroms/cdrom0", killed), killed);
	EXPECT_EQ(run.screenWith("Application finished!"), "");
	EXPECT_FALSE(exists(kScript));
	EXPECT_FALSE(mountedOnDvd());
	// Nothing of the job's process group is left.
	EXPECT_TRUE(groupEnded(job));
}

} // namespace

namespace
{

TEST_F(CopyTest, SettingsWithBlanksReachTheCommandsAsOneWord)
{
	makeDirs("/hdd/my dvd");
	storeText("/movora/settings/moviepath", "/hdd/my dvd");
	storeText("/movora/dvd/device", "/dev/cdroms/my drive");
	makeIsoImage("/dev/cdroms/my drive", "MY MOVIE");
	RunResult run = runMovora(kCopyOnce);
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_TRUE(holdsTheDisc("/hdd/my dvd/MYMOVIE"));
	EXPECT_EQ(folderEntries("/hdd"), std::set<std::string>({"my dvd"}));
	EXPECT_NE(run.screenWith("Please wait while /dev/cdroms/my drive is"), "");
}

} // namespace

namespace
{

// The processes whose parent is this one and that have ended unreaped.
int zombieChildren()
{
	int zombies = 0;
	if (DIR *proc = opendir("/proc"))
	{
		while (dirent *entry = readdir(proc))
		{
			std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
			std::string line;
			if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
				continue;
			char state = 0;
			int parent = 0;
			if (sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) == 2 && state == 'Z' &&
			    parent == getpid())
				++zombies;
		}
		closedir(proc);
	}
	return zombies;
}

// Without the kernel's iso9660 each copy mounts the disc with fuseiso,
// which goes into the background and is adopted by the host; the host
// reaps it once the disc is unmounted, so its zombies do not pile up.
TEST_F(CopyTest, TheMountsHelpersAreReapedAfterEachCopy)
{
	insertDisc("MY MOVIE");
	std::vector<std::string> keys;
	for (int i = 0; i < 3; ++i)
		keys.insert(keys.end(), {"GREEN", "wait \"Application finished!\" 30", "EXIT", "wait \"Movie List of\""});
	keys.push_back("EXIT");
	RunResult run = runMovora(keys);
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_TRUE(holdsTheDisc("/hdd/dvd/MYMOVIE_2"));
	// The last one may end after the host's loop did.
	EXPECT_LE(zombieChildren(), 1);
}

} // namespace

namespace
{

// What a host killed during a copy leaves: the folder and the copy's
// record, ".NAME.copying" while cp ran, ".NAME.copied" once it had
// succeeded (an orphaned cp that finished). At the next start the half copy
// is told; both get their layout; the records go.
TEST_F(CopyTest, ACopyCutShortByTheHostsEndIsToldAtTheNextStart)
{
	writeFile("/hdd/dvd/HALF/video_ts/video_ts.ifo", std::string(1000, 'i'), 0444);
	writeFile("/hdd/dvd/.HALF.copying", "disc=4000\n");
	writeFile("/hdd/dvd/WHOLE/video_ts/video_ts.ifo", "ifo", 0444);
	writeFile("/hdd/dvd/.WHOLE.copied", "disc=3\n");
	RunResult run = runMovora({"wait \"was cut short\" 10", "OK", "wait \"Movie List of\"", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_GE(journalIndex("messagebox \"Copy DVD\" \"The copy in /hdd/dvd/HALF was cut short when the receiver "
	                       "stopped: it holds 1000 bytes of the disc's 3.9 KB (25%)."),
	          0);
	EXPECT_EQ(journalIndex("/hdd/dvd/WHOLE was cut short"), -1);
	for (const char *title : {"HALF", "WHOLE"})
	{
		EXPECT_TRUE(exists(std::string("/hdd/dvd/") + title + "/VIDEO_TS/VIDEO_TS.IFO")) << title;
		EXPECT_EQ(access((std::string("/hdd/dvd/") + title + "/VIDEO_TS/VIDEO_TS.IFO").c_str(), W_OK), 0) << title;
	}
	EXPECT_EQ(folderEntries("/hdd/dvd"), std::set<std::string>({"HALF", "WHOLE"}));
	// The notice came before the list was shown.
	EXPECT_LT(journalIndex("/hdd/dvd/HALF was cut short"), journalIndex("debug [Calcina] added DVD: HALF"));
}

// A copy that ends while the host runs leaves no record behind.
TEST_F(CopyTest, AFinishedCopyLeavesNoRecord)
{
	insertDisc("MY MOVIE");
	RunResult run = runMovora(kCopyOnce);
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_EQ(folderEntries("/hdd/dvd"), std::set<std::string>({"MYMOVIE"}));
}

} // namespace

namespace
{

mode_t modeOf(const std::string &path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Files in the title folder that look like a copy's record but were not
// made by the plug-in: a name of "." or "..", one with a control byte, a
// record that is a link or a FIFO, a record whose folder is a link out of
// the title folder. The start neither touches anything outside the title
// folder nor waits on any of them, and leaves them as they are.
TEST_F(CopyTest, AStrayRecordNeverReachesOutsideTheTitleFolder)
{
	enum Kind { Regular, Link, Fifo };
	struct Case { const char *name; std::string record; Kind kind; std::string folder; };
	const std::vector<Case> cases = {
		{"dot dot, copied", "....copied", Regular, ""},
		{"dot dot, copying", "....copying", Regular, ""},
		{"dot, copied", "...copied", Regular, ""},
		{"dot, copying", "...copying", Regular, ""},
		{"a control byte", ".A\001B.copying", Regular, "A\001B"},
		{"a linked record", ".LINKED.copying", Link, "LINKED"},
		{"a FIFO record", ".PIPED.copying", Fifo, "PIPED"},
		{"a linked folder", ".OUT.copied", Regular, "OUT"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		system("chmod -R u+w /hdd 2>/dev/null; rm -rf /hdd/*");
		// Outside the title folder, and the title folder's own top.
		writeFile("/hdd/video_ts/video_ts.ifo", "ifo", 0444);
		chmod("/hdd/video_ts", 0555);
		writeFile("/hdd/dvd/video_ts/video_ts.ifo", "ifo", 0444);
		const std::string record = "/hdd/dvd/" + c.record;
		if (!c.folder.empty())
			writeFile("/hdd/dvd/" + c.folder + "/video_ts/video_ts.ifo", "ifo", 0444);
		if (c.kind == Regular)
			writeFile(record, "disc=4000\n");
		else if (c.kind == Link)
			ASSERT_EQ(symlink("/hdd/video_ts/video_ts.ifo", record.c_str()), 0);
		else
			ASSERT_EQ(mkfifo(record.c_str(), 0644), 0);
		if (c.folder == "OUT")
		{
			system("rm -rf /hdd/dvd/OUT");
			ASSERT_EQ(symlink("/hdd", "/hdd/dvd/OUT"), 0);
		}
		// Whoever waits to read the FIFO lets its writer open it at once.
		std::atomic<bool> running{true}, waitedOn{false};
		std::thread writer([&] {
			while (running && c.kind == Fifo && !waitedOn)
			{
				int fd = open(record.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
				if (fd >= 0)
					waitedOn = true, close(fd);
				usleep(20000);
			}
		});
		const int from = (int)journal().size();
		RunResult run = runMovora({"wait \"Movie List of\" 10", "EXIT"});
		running = false;
		writer.join();
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_FALSE(waitedOn);
		EXPECT_EQ(journalIndex("was cut short", from), -1);
		EXPECT_GE(journalIndex("debug [Movora] ignoring /hdd/dvd/", from), from);
		EXPECT_TRUE(exists("/hdd/video_ts/video_ts.ifo"));
		EXPECT_EQ(modeOf("/hdd/video_ts"), 0555u);
		EXPECT_EQ(modeOf("/hdd/video_ts/video_ts.ifo"), 0444u);
		EXPECT_TRUE(exists("/hdd/dvd/video_ts/video_ts.ifo"));
		EXPECT_EQ(modeOf("/hdd/dvd/video_ts/video_ts.ifo"), 0444u);
		if (!c.folder.empty() && c.folder != "OUT")
		{
			EXPECT_TRUE(exists("/hdd/dvd/" + c.folder + "/video_ts/video_ts.ifo"));
		}
		// Left as it was found.
		EXPECT_NE(modeOf(record), 0u);
	}
	system("chmod -R u+w /hdd 2>/dev/null");
}

} // namespace

namespace
{

// `count` empty read-only files in folders of a thousand under `top`.
void makeManyFiles(const std::string &top, int count)
{
	for (int d = 0; d * 1000 < count; ++d)
	{
		const std::string dir = top + "/" + std::to_string(d);
		system(("mkdir -p '" + dir + "'").c_str());
		for (int f = 0; f < 1000 && d * 1000 + f < count; ++f)
		{
			int fd = open((dir + "/" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0444);
			if (fd >= 0)
				close(fd);
		}
	}
}

// How many of the remote's keys were delivered between the two log lines
// (each the first of its kind); with the work between them on the GUI
// thread, none could be.
int keysBetween(const std::vector<std::string> &lines, const std::string &begins, const std::string &ends)
{
	int keys = 0;
	bool inside = false;
	for (const std::string &line : lines)
	{
		if (line.find(begins) != std::string::npos)
			inside = true;
		else if (line.find(ends) != std::string::npos && inside)
			return keys;
		else if (inside && line == "key UP")
			++keys;
	}
	return -1;
}

std::vector<std::string> pressingUpFor(int steps)
{
	std::vector<std::string> keys;
	for (int i = 0; i < steps; ++i)
		keys.insert(keys.end(), {"UP", "sleep 0.02"});
	return keys;
}

// A copy of many files cut short by the host's end: at the next start its
// layout and its sum are made off the GUI thread, which goes on answering
// the remote meanwhile; the notice follows.
TEST_F(CopyTest, SettlingACopyOfManyFilesLeavesTheRemoteAnswering)
{
	writeFile("/hdd/dvd/HALF/video_ts/video_ts.ifo", std::string(1000, 'i'), 0444);
	makeManyFiles("/hdd/dvd/HALF/DATA", 150000);
	writeFile("/hdd/dvd/.HALF.copying", "disc=4000\n");
	std::vector<std::string> keys = pressingUpFor(150);
	keys.insert(keys.end(), {"wait \"was cut short\" 60", "OK", "wait \"Movie List of\" 10", "EXIT"});
	RunResult run = runMovora(keys);
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_GT(keysBetween(journal(), "[Movora] settling the copies cut short begins",
	                      "[Movora] settling the copies cut short ends"),
	          0);
	EXPECT_GE(journalIndex("The copy in /hdd/dvd/HALF was cut short"), 0);
	EXPECT_EQ(access("/hdd/dvd/HALF/VIDEO_TS/VIDEO_TS.IFO", W_OK), 0);
	EXPECT_EQ(access("/hdd/dvd/HALF/DATA/149/999", W_OK), 0);
	EXPECT_FALSE(exists("/hdd/dvd/.HALF.copying"));
}

// The copy's layout (owner-writable, upper-case names) walks every file
// the copy holds: off the GUI thread, as the check's walks are.
TEST_F(CopyTest, TheLayoutOfACopyOfManyFilesLeavesTheRemoteAnswering)
{
	insertDisc("MY MOVIE");
	makeManyFiles("/hdd/many", 150000);
	// cp moves the many read-only files into the copy's folder first.
	makeDirs("/tmp/cpbin");
	writeFile("/tmp/cpbin/cp",
	          "#!/bin/sh\nfor last; do :; done\nmv /hdd/many \"$last/many\"\n"
	          "PATH=${PATH#/tmp/cpbin:}\nexec cp \"$@\"\n",
	          0755);
	setenv("PATH", ("/tmp/cpbin:" + savedPath_).c_str(), 1);
	std::vector<std::string> keys = {"GREEN", "wait \"Application finished!\" 60", "EXIT"};
	const std::vector<std::string> presses = pressingUpFor(150);
	keys.insert(keys.end(), presses.begin(), presses.end());
	keys.insert(keys.end(), {"wait \"Movie List of\" 60", "EXIT"});
	RunResult run = runMovora(keys);
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_GT(keysBetween(journal(), "[Movora] copy layout begins", "[Movora] copy layout ends"), 0);
	EXPECT_TRUE(exists("/hdd/dvd/MYMOVIE/VIDEO_TS/VIDEO_TS.IFO"));
	EXPECT_EQ(access("/hdd/dvd/MYMOVIE/many/149/999", W_OK), 0);
	EXPECT_EQ(journalIndex("is unfinished"), -1);
}

} // namespace
