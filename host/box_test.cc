#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "box.h"
#include "harness.h"

namespace
{
class Box : public BoxTest
{
};

bool onTmpfs(const char *path)
{
	struct statfs fs;
	return statfs(path, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}
}

TEST_F(Box, FixedPlacesAreTheBoxsOwnAndWritable)
{
	EXPECT_TRUE(inBox());
	// A tmpfs root: nothing written here reaches the machine's folders.
	// Read through /proc/self/root: under qemu-user with -L the name "/"
	// itself is taken for the emulator's prefix.
	EXPECT_TRUE(onTmpfs("/proc/self/root/"));
	for (const char *folder : {"/hdd", "/var/tmp", "/var/mnt", "/var/dvd", "/var/etc", "/tmp", "/dev/cdroms"})
	{
		SCOPED_TRACE(folder);
		EXPECT_TRUE(onTmpfs(folder));
		std::string file = std::string(folder) + "/probe";
		writeFile(file, "x");
		EXPECT_EQ(readFile(file), "x");
		unlink(file.c_str());
	}
}

TEST_F(Box, MachineFoldersAreReadOnlyAndDevicesWork)
{
	errno = 0;
	EXPECT_LT(open("/usr/box-probe", O_WRONLY | O_CREAT, 0644), 0);
	EXPECT_EQ(errno, EROFS);
	EXPECT_LT(open("/etc/box-probe", O_WRONLY | O_CREAT, 0644), 0);
	int null = open("/dev/null", O_WRONLY);
	ASSERT_GE(null, 0);
	EXPECT_EQ(write(null, "abc", 3), 3);
	close(null);
	EXPECT_TRUE(exists("/proc/self/fd"));
	EXPECT_TRUE(exists(SOURCE_DIR "/CMakeLists.txt"));
	EXPECT_EQ(std::string(getenv("PATH")).rfind(SOURCE_DIR "/boxbin:", 0), 0u);
	if (exists("/usr/dvd"))
	{
		writeFile("/usr/dvd/probe", "x");
		EXPECT_EQ(readFile("/usr/dvd/probe"), "x");
	}
}

// The remote control can name any path as a title folder or a drive; the
// PC's own files seen in the box, the project's folders and /sys, are
// read-only to it, even for root.
TEST_F(Box, TheSourceAndBuildFoldersAndSysAreReadOnly)
{
	const std::string fixture = SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/VIDEO_TS.IFO";
	std::string before = readFile(fixture);
	ASSERT_FALSE(before.empty());
	struct Case { std::string what, command; };
	const Case cases[] = {
		{"a new file in the source folder", "touch " SOURCE_DIR "/box-probe"},
		{"a new file in the build folder", "touch " BUILD_DIR "/box-probe"},
		{"the fixture removed", "rm -rf " SOURCE_DIR "/fixtures/tiny_dvd"},
		{"the fixture overwritten", "echo x > " + fixture},
	};
	for (const Case &c : cases)
		EXPECT_NE(system((c.command + " 2>/dev/null").c_str()), 0) << c.what;
	EXPECT_FALSE(exists(SOURCE_DIR "/box-probe"));
	EXPECT_FALSE(exists(BUILD_DIR "/box-probe"));
	EXPECT_EQ(readFile(fixture), before);
	// Opened for writing, never written: the kernel's settings stay as they
	// are. The box's root is not the machine's, so the kernel may refuse
	// the root-owned file before it looks at the mount.
	for (const char *path : {SOURCE_DIR "/box-probe", "/sys/kernel/mm/transparent_hugepage/enabled"})
	{
		errno = 0;
		int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
		EXPECT_LT(fd, 0) << path;
		EXPECT_TRUE(errno == EROFS || errno == EACCES) << path << ": " << strerror(errno);
		if (fd >= 0)
			close(fd);
	}
}

TEST_F(Box, FailingToEnterLeavesTheProcessWhereItWas)
{
	writeFile("/tmp/still-here", "x");
	BoxOptions options;
	options.binds = {"/no/such/folder"};
	std::string error;
	EXPECT_FALSE(enterBox(options, &error));
	EXPECT_NE(error.find("/no/such/folder"), std::string::npos) << error;
	EXPECT_TRUE(exists("/tmp/still-here"));
}

TEST_F(Box, PersistentBoxKeepsHddVarAndDriveAcrossRuns)
{
	const std::string keep = "/hdd/keep";
	for (int run = 0; run < 2; ++run)
	{
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0)
		{
			BoxOptions options;
			options.persist = keep;
			std::string error;
			if (!enterBox(options, &error))
			{
				fprintf(stderr, "%s\n", error.c_str());
				_exit(10);
			}
			if (run == 0)
			{
				for (const char *file : {"/hdd/a", "/var/etc/b", "/dev/cdroms/c", "/tmp/gone"})
				{
					int fd = open(file, O_WRONLY | O_CREAT, 0644);
					if (fd < 0)
						_exit(11);
					close(fd);
				}
				_exit(0);
			}
			_exit(access("/hdd/a", F_OK) == 0 && access("/var/etc/b", F_OK) == 0
				&& access("/dev/cdroms/c", F_OK) == 0 && access("/tmp/gone", F_OK) < 0 ? 0 : 12);
		}
		int status = -1;
		waitpid(pid, &status, 0);
		ASSERT_TRUE(WIFEXITED(status));
		EXPECT_EQ(WEXITSTATUS(status), 0) << "run " << run;
	}
	EXPECT_TRUE(exists(keep + "/hdd/a"));
	EXPECT_TRUE(exists(keep + "/var/etc/b"));
	EXPECT_TRUE(exists(keep + "/cdroms/c"));
}
