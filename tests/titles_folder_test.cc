// --titles DIR: a folder of the PC is the box's /hdd/dvd. The real host
// program, started in the test's box on a key script, lists, plays and
// deletes there; a read-only folder lists and refuses the delete with the
// tool's own message; bad folders stop it before anything starts; a
// folder that vanishes under a running box leaves the host running. The
// owner of what the box makes there is checked from the PC, as the
// machine's root and as a user (TitlesFromThePc, run by ctest's
// JailRulesFromThePc).

#include <gtest/gtest.h>

#include <errno.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "box.h"
#include "harness.h"

namespace
{
// The PC's side: its title folder, and the host's persisted box beside it.
const std::string kTitles = "/tmp/titles-pc";
const std::string kTitlesBox = "/tmp/titles-box";

// A player that only tells, in the box's own /hdd, how it was started.
const char *const kTellingPlayer = "#!/bin/sh\nprintf '%s\\n' \"$@\" >/hdd/played\n";

const std::vector<std::string> kOpenTheList = {"wait \"Plugins\"", "OK", "wait \"Movie List of\""};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

class TitlesFolder : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		system(("rm -rf " + kTitles + " " + kTitlesBox + " /tmp/titles-*").c_str());
		makeDvdFolder(kTitles + "/FILM");
		makeDvdFolder(kTitles + "/KEEP");
		makeDirs(kTitlesBox + "/hdd/player");
		writeFile(kTitlesBox + "/hdd/player/vobplay", kTellingPlayer, 0755);
		writeFile(kTitlesBox + "/var/etc/stbhost.conf", "s:/movora/bin/vobplaypath=/hdd/player\n");
	}

	void TearDown() override
	{
		if (!readOnly.empty())
			umount2(readOnly.c_str(), MNT_DETACH);
		system(("rm -rf " + kTitles + " " + kTitlesBox + " /tmp/titles-*").c_str());
		BoxTest::TearDown();
	}

	std::string command(const std::string &titles, const std::vector<std::string> &keys)
	{
		std::string script;
		for (auto &k : keys)
			script += k + "\n";
		writeFile("/tmp/titles-keys", script);
		return STBHOST_PROGRAM " --box " + kTitlesBox + " --titles '" + titles +
		       "' --keys /tmp/titles-keys --screens /tmp/titles-screens 2>/tmp/titles-log </dev/null";
	}

	// Runs the host to its end; its exit code, its screens and log into
	// `output`.
	int runHost(const std::string &titles, const std::vector<std::string> &keys, std::string *output)
	{
		int status = system(command(titles, keys).c_str());
		*output = readFile("/tmp/titles-screens") + "\n--- log\n" + readFile("/tmp/titles-log");
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	// `folder` made read-only as a mount of the PC is (a disc, a share
	// mounted so): no user, root included, writes there.
	bool makeReadOnly(const std::string &folder)
	{
		if (mount(folder.c_str(), folder.c_str(), 0, MS_BIND, 0) < 0)
			return false;
		readOnly = folder;
		return mount(0, folder.c_str(), 0, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV, 0) == 0;
	}

	std::string readOnly;
};

// The PC's titles are the box's: listed, played at /hdd/dvd, and the one
// deleted is gone from the PC's folder, the other kept.
TEST_F(TitlesFolder, ListsPlaysAndDeletesInThePcsFolder)
{
	std::string output;
	EXPECT_EQ(runHost(kTitles,
	                  kOpenTheList + std::vector<std::string>{"wait \"KEEP\"", "OK", "wait \"Movie List of\"", "RED",
	                                                          "wait \"Application finished!\"", "EXIT", "EXIT",
	                                                          "wait \"Plugins\"", "EXIT"},
	                  &output),
	          0)
		<< output;
	EXPECT_NE(output.find("FILM"), std::string::npos) << output;
	EXPECT_NE(readFile(kTitlesBox + "/hdd/played").find("/hdd/dvd/FILM"), std::string::npos) << output;
	EXPECT_FALSE(exists(kTitles + "/FILM")) << output;
	EXPECT_TRUE(exists(kTitles + "/KEEP/VIDEO_TS/VIDEO_TS.IFO")) << output;
	// The box's own title folder is untouched: only the mount covered it.
	EXPECT_FALSE(exists(kTitlesBox + "/hdd/dvd/FILM"));
}

// A hostile player in the box: the PC's folder is nosuid and nodev there,
// no set-user-ID file it makes there keeps its bit on the PC, and its
// ".." is the box's own /hdd, not the PC's folder above it.
TEST_F(TitlesFolder, TheBoxGetsNoPrivilegeThereAndNothingAroundIt)
{
	writeFile("/tmp/titles-canary/keep.txt", "canary");
	writeFile(kTitlesBox + "/hdd/player/vobplay",
	          "#!/bin/sh\n{\n"
	          "awk '$5 == \"/hdd/dvd\" { print \"mount \" $6 }' /proc/self/mountinfo\n"
	          "ls -a /hdd/dvd/.. | sed 's/^/above /'\n"
	          "cat /hdd/dvd/../titles-canary/keep.txt 2>/dev/null\n"
	          "cp /bin/true /hdd/dvd/suid; chmod 6755 /hdd/dvd/suid; echo chmod $?\n"
	          "} >/hdd/played 2>&1\n",
	          0755);
	std::string output;
	EXPECT_EQ(runHost(kTitles,
	                  kOpenTheList + std::vector<std::string>{"wait \"KEEP\"", "OK", "wait \"Movie List of\"", "EXIT",
	                                                          "wait \"Plugins\"", "EXIT"},
	                  &output),
	          0)
		<< output;
	std::string report = readFile(kTitlesBox + "/hdd/played");
	ASSERT_NE(report.find("chmod "), std::string::npos) << "the probe did not run\n" << output;
	size_t at = report.find("mount ");
	ASSERT_NE(at, std::string::npos) << report;
	std::string mount = report.substr(at, report.find('\n', at) - at);
	EXPECT_NE(mount.find("nosuid"), std::string::npos) << report;
	EXPECT_NE(mount.find("nodev"), std::string::npos) << report;
	EXPECT_NE(report.find("above player"), std::string::npos) << report;
	EXPECT_EQ(report.find("titles-"), std::string::npos) << report;
	EXPECT_EQ(report.find("canary"), std::string::npos) << report;
	// Where the kernel takes no filter (qemu-user) the box says so, and a
	// set-user-ID bit can be set there; the mount's nosuid, checked above,
	// still keeps it from counting.
	struct stat st;
	if (boxFiltered() && stat((kTitles + "/suid").c_str(), &st) == 0)
	{
		EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u);
	}
}

// A read-only folder lists and plays; the delete fails with the tool's own
// message in the job window, and the title stays.
TEST_F(TitlesFolder, AReadOnlyFolderListsPlaysAndRefusesTheDeleteWithTheToolsMessage)
{
	if (!makeReadOnly(kTitles))
		GTEST_SKIP() << "this box cannot mount a read-only folder: " << strerror(errno);
	std::string output;
	EXPECT_EQ(runHost(kTitles,
	                  kOpenTheList + std::vector<std::string>{"wait \"KEEP\"", "OK", "wait \"Movie List of\"", "RED",
	                                                          "wait \"Application finished!\"", "EXIT", "EXIT",
	                                                          "wait \"Plugins\"", "EXIT"},
	                  &output),
	          0)
		<< output;
	EXPECT_NE(readFile(kTitlesBox + "/hdd/played").find("/hdd/dvd/FILM"), std::string::npos) << output;
	// The job window wraps the tool's line.
	EXPECT_NE(output.find("rm: cannot remove '/hdd/dvd/FILM/VIDEO_TS/VIDEO_TS.IFO': Read-only"), std::string::npos)
		<< output;
	EXPECT_TRUE(exists(kTitles + "/FILM/VIDEO_TS/VIDEO_TS.IFO"));
}

// A path that names no folder the host may open as one: one line that
// says so, exit code 2, and nothing started (not even the screen file).
TEST_F(TitlesFolder, ABadFolderIsOneLineAndNothingStarts)
{
	writeFile("/tmp/titles-file", "not a folder");
	ASSERT_EQ(mkfifo("/tmp/titles-fifo", 0644), 0);
	ASSERT_EQ(symlink(kTitles.c_str(), "/tmp/titles-link"), 0);
	struct Case
	{
		std::string path, says;
	} cases[] = {
		{"/tmp/titles-missing", "no such folder"},
		{"/tmp/titles-file", "not a folder"},
		{"/dev/null", "not a folder"},
		{"/tmp/titles-fifo", "not a folder"},
		{"/tmp/titles-link", "a symbolic link"},
		{"/tmp/titles-link/", "a symbolic link"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.path);
		unlink("/tmp/titles-screens");
		std::string output;
		EXPECT_EQ(runHost(c.path, kOpenTheList + std::vector<std::string>{"EXIT", "EXIT"}, &output), 2) << output;
		std::string log = readFile("/tmp/titles-log");
		EXPECT_EQ(log.find("stbhost: --titles " + c.path.substr(0, c.path.find_last_not_of('/') + 1) + ": " + c.says),
		          0u)
			<< log;
		EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
		EXPECT_FALSE(exists("/tmp/titles-screens"));
	}
}

// The folder vanishes while the box runs (an unplugged disk, a folder
// removed on the PC): the list is empty and the host ends as it should.
TEST_F(TitlesFolder, AFolderThatVanishesLeavesTheHostRunning)
{
	// The player waits until the title it plays is gone.
	writeFile(kTitlesBox + "/hdd/player/vobplay",
	          "#!/bin/sh\n: >/hdd/playing\nwhile [ -e /hdd/dvd/FILM ]; do sleep 0.05; done\n", 0755);
	pid_t host = fork();
	if (host == 0)
	{
		std::vector<std::string> keys = kOpenTheList + std::vector<std::string>{
			"wait \"KEEP\"", "OK", "wait \"Movie List of\"", "RED", "EXIT", "wait \"Plugins\"", "EXIT"};
		execl("/bin/sh", "sh", "-c", command(kTitles, keys).c_str(), (char *)0);
		_exit(127);
	}
	ASSERT_GT(host, 0);
	bool playing = false;
	for (int i = 0; i < 1200 && !(playing = exists(kTitlesBox + "/hdd/playing")); ++i)
		usleep(50000);
	if (playing)
		system(("rm -rf " + kTitles).c_str());
	else
		kill(host, SIGKILL);
	int status = -1;
	waitpid(host, &status, 0);
	std::string output = readFile("/tmp/titles-screens") + "\n--- log\n" + readFile("/tmp/titles-log");
	ASSERT_TRUE(playing) << output;
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

// ---- From the PC: the real host program started by root or a user ---------

constexpr uid_t kUser = 4321;  // the folder's owner, and the user who starts a box

// Whether this process is the machine's root, outside any box.
bool machineRootHere()
{
	if (inBox() || geteuid() != 0)
		return false;
	std::ifstream in("/proc/self/uid_map");
	unsigned long inside = 1, outside = 1, count = 0;
	return (in >> inside >> outside >> count) && inside == 0 && outside == 0 && count == 4294967295ul;
}

struct Starter
{
	const char *who;
	uid_t uid;
};
const Starter kStarters[] = {{"the machine's root", 0}, {"a user", kUser}};

void PrintTo(const Starter &starter, std::ostream *out)
{
	*out << starter.who;
}

class TitlesFromThePc : public ::testing::TestWithParam<Starter>
{
protected:
	void SetUp() override
	{
		if (!machineRootHere())
			GTEST_SKIP() << "needs the machine's root outside any box (ctest's JailRulesFromThePc runs it so)";
		if (!oneThread())
			GTEST_SKIP() << "this process runs more than one thread (qemu-user): no box is a jail here";
		char folder[] = BUILD_DIR "/titles-from-the-pc-XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr) << strerror(errno);
		top = folder;
		uid = GetParam().uid;
		ASSERT_EQ(chmod(top.c_str(), 0755), 0);
		for (const std::string &f : {top, top + "/box", top + "/box/hdd", top + "/box/hdd/player", top + "/box/var",
		                             top + "/box/var/etc"})
			makeAs(f, uid);
		// The title folder is the user's, whoever starts the box.
		makeAs(top + "/titles", kUser);
		makeAs(top + "/titles/FILM", kUser);
		makeAs(top + "/titles/FILM/VIDEO_TS", kUser);
		std::string ifo = "DVDVIDEO-VMG";
		ifo.resize(2048, '\0');
		writeAs(top + "/titles/FILM/VIDEO_TS/VIDEO_TS.IFO", ifo, 0644, kUser);
		writeAs(top + "/box/hdd/player/vobplay",
		        "#!/bin/sh\nmkdir /hdd/dvd/MADE && echo made >/hdd/dvd/MADE/file; echo $? >/hdd/played\n", 0755, uid);
		writeAs(top + "/box/var/etc/stbhost.conf", "s:/movora/bin/vobplaypath=/hdd/player\n", 0644, uid);
		std::string script;
		for (const char *k : {"wait \"Plugins\"", "OK", "wait \"FILM\"", "OK", "wait \"Movie List of\"", "EXIT",
		                      "wait \"Plugins\"", "EXIT"})
			script += std::string(k) + "\n";
		writeAs(top + "/keys", script, 0644, uid);
		writeAs(top + "/log", "", 0666, uid);
	}

	void TearDown() override
	{
		if (!top.empty())
			system(("rm -rf " + top).c_str());
	}

	static void makeAs(const std::string &path, uid_t owner)
	{
		mkdir(path.c_str(), 0755);
		chmod(path.c_str(), 0755);
		chown(path.c_str(), owner, owner);
	}

	static void writeAs(const std::string &path, const std::string &text, mode_t mode, uid_t owner)
	{
		std::ofstream(path) << text;
		chmod(path.c_str(), mode);
		chown(path.c_str(), owner, owner);
	}

	// Runs the host on `titles` to its end as the starter; its exit code.
	int runHost(const std::string &titles)
	{
		pid_t pid = fork();
		if (pid == 0)
		{
			if (uid != 0 && (setgroups(0, 0) < 0 || setresgid(uid, uid, uid) < 0 || setresuid(uid, uid, uid) < 0))
				_exit(126);
			std::string command = "cd " + top + " && exec " STBHOST_PROGRAM " --box " + top + "/box --titles " +
			                      titles + " --keys " + top + "/keys --screens " + top + "/screens >/dev/null 2>>" +
			                      top + "/log </dev/null";
			execl("/bin/sh", "sh", "-c", command.c_str(), (char *)0);
			_exit(127);
		}
		int status = -1;
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
			;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	std::string fileText(const std::string &path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	std::string whatHappened()
	{
		return "--- screens\n" + fileText(top + "/screens") + "--- log\n" + fileText(top + "/log");
	}

	std::string top;
	uid_t uid = 0;
};

INSTANTIATE_TEST_SUITE_P(Starters, TitlesFromThePc, ::testing::ValuesIn(kStarters),
                         [](const ::testing::TestParamInfo<Starter> &info) {
	                         return std::string(info.param.uid == 0 ? "Root" : "User");
                         });

// What the box makes in the title folder is the folder owner's on the
// PC: never root's, nor nobody's, whoever started the box.
TEST_P(TitlesFromThePc, WhatTheBoxMakesThereIsTheFolderOwners)
{
	EXPECT_EQ(runHost(top + "/titles"), 0) << whatHappened();
	// A host of more than one thread (ThreadSanitizer runs one of its own)
	// cannot lock its box, and says so: there is no box's own root to map.
	if (fileText(top + "/log").find("its mounts are not locked") != std::string::npos)
		GTEST_SKIP() << "the host could not lock its box here (more than one thread), so no owner is mapped";
	ASSERT_EQ(fileText(top + "/box/hdd/played"), "0\n") << whatHappened();
	for (const char *made : {"/titles/MADE", "/titles/MADE/file"})
	{
		SCOPED_TRACE(made);
		struct stat st;
		ASSERT_EQ(lstat((top + made).c_str(), &st), 0) << whatHappened();
		EXPECT_EQ(st.st_uid, kUser);
		EXPECT_EQ(st.st_gid, kUser);
	}
}

// A folder the user may not read is one line, and nothing starts.
TEST_P(TitlesFromThePc, AFolderTheStarterMayNotReadIsOneLine)
{
	if (uid == 0)
		GTEST_SKIP() << "the machine's root reads every folder";
	ASSERT_EQ(chown((top + "/titles").c_str(), 0, 0), 0);
	ASSERT_EQ(chmod((top + "/titles").c_str(), 0700), 0);
	EXPECT_EQ(runHost(top + "/titles"), 2) << whatHappened();
	EXPECT_EQ(fileText(top + "/log"), "stbhost: --titles " + top + "/titles: Permission denied\n");
	struct stat st;
	EXPECT_NE(stat((top + "/screens").c_str(), &st), 0);
}
}

