// The host killed in the middle of a job: the box is the host's, so
// nothing that ran in it lives on (a burn's growisofs, the player).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "econfig.h"
#include "harness.h"

namespace
{
const std::string kBox = "/tmp/killed-box";

// The processes whose command line holds `marker`.
int processesWith(const std::string &marker)
{
	int found = 0;
	if (DIR *proc = opendir("/proc"))
	{
		while (dirent *entry = readdir(proc))
		{
			// Plain read(): a process that ends while it is read fails the
			// read with ESRCH, which then only means "not there".
			int fd = open((std::string("/proc/") + entry->d_name + "/cmdline").c_str(), O_RDONLY);
			if (fd < 0)
				continue;
			std::string line;
			char buf[4096];
			ssize_t n;
			while ((n = read(fd, buf, sizeof buf)) > 0)
				line.append(buf, n);
			close(fd);
			if (line.find(marker) != std::string::npos)
				++found;
		}
		closedir(proc);
	}
	return found;
}

void sleepMs(int ms)
{
	struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
	nanosleep(&ts, 0);
}

class HostKilled : public BoxTest
{
protected:
	// The host program on the box kBox with the key script; its pid.
	pid_t startHost(const std::vector<std::string> &keys)
	{
		std::string script;
		for (const std::string &k : keys)
			script += k + "\n";
		writeFile("/tmp/keys", script);
		pid_t pid = fork();
		if (pid == 0)
		{
			int null = open("/dev/null", O_RDWR);
			int log = open("/tmp/host.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(null, 0);
			dup2(log, 2);
			// Through the shell, which takes its place: in the receiver's
			// build the program is the emulator with the host after it.
			execl("/bin/sh", "sh", "-c", "exec " STBHOST_PROGRAM " \"$@\"", "sh", "--box", kBox.c_str(), "--keys",
			      "/tmp/keys", "--screens", "/tmp/screens", (char *)0);
			_exit(127);
		}
		return pid;
	}
};

TEST_F(HostKilled, NothingOfTheBoxOutlivesAKilledHost)
{
	struct Case
	{
		const char *name;
		std::vector<std::string> keys;  // in movora, from its list: the drive, FILM.ISO
		std::string marker;
	};
	// Each stand-in says it has started, then runs on for a long while.
	const std::vector<Case> cases = {
		{"a burn's growisofs", {"DOWN", "YELLOW"}, "4241"},
		{"the player", {"DOWN", "OK"}, "4243"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		system(("rm -rf " + kBox).c_str());
		makeIsoImage(kBox + "/hdd/dvd/FILM.ISO", "FILM");
		writeFile(kBox + "/cdroms/cdrom0", "");
		const std::string tools = kBox + "/hdd/tools";
		writeFile(tools + "/mkisofs", "#!/bin/sh\nexit 0\n", 0755);
		writeFile(tools + "/growisofs", "#!/bin/sh\ntouch /hdd/started\nexec sleep 4241\n", 0755);
		writeFile(tools + "/vobplay", "#!/bin/sh\ntouch /hdd/started\nexec sleep 4243\n", 0755);
		std::map<eString, eString> texts = {{"/movora/bin/burnpath", "/hdd/tools"},
		                                    {"/movora/bin/vobplaypath", "/hdd/tools"}};
		writeFile(kBox + "/var/etc/stbhost.conf", eConfig::serialize(texts, {}));

		std::vector<std::string> keys = {"wait \"Plugins\" 20", "OK", "wait \"Movie List of\" 20"};
		keys.insert(keys.end(), c.keys.begin(), c.keys.end());
		keys.push_back("sleep 120");
		pid_t host = startHost(keys);
		ASSERT_GT(host, 0);
		for (int i = 0; i < 600 && !exists(kBox + "/hdd/started"); ++i)
			sleepMs(50);
		ASSERT_TRUE(exists(kBox + "/hdd/started")) << readFile("/tmp/host.log") << readFile("/tmp/screens");
		sleepMs(200);
		EXPECT_EQ(processesWith(std::string("sleep\0", 6) + c.marker), 1);

		kill(host, SIGKILL);
		int status = 0;
		waitpid(host, &status, 0);
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
		int left = 1;
		for (int i = 0; i < 100 && (left = processesWith(std::string("sleep\0", 6) + c.marker)) > 0; ++i)
			sleepMs(50);
		EXPECT_EQ(left, 0) << "a process of the box outlived the host";
		// The box's own processes end when their parent's death reaches
		// them, which a busy machine may take a moment to deliver.
		for (int i = 0; i < 100 && (left = processesWith(kBox)) > 0; ++i)
			sleepMs(50);
		EXPECT_EQ(left, 0) << "a process of the box outlived the host";
	}
}

// A copy of a 500 MB disc killed with the host: the record on disk says
// it never finished, so the next start tells it and the list is no liar.
TEST_F(HostKilled, ACopyCutShortIsToldAtTheNextStart)
{
	system(("rm -rf /tmp/bigdisc " + kBox).c_str());
	ASSERT_EQ(system("cp -r " SOURCE_DIR "/fixtures/tiny_dvd /tmp/bigdisc && "
	                 "truncate -s 500M /tmp/bigdisc/VIDEO_TS/VTS_01_2.VOB"), 0);
	makeDirs(kBox + "/cdroms");
	ASSERT_EQ(system(("genisoimage -quiet -V BIG -o " + kBox + "/cdroms/cdrom0 /tmp/bigdisc").c_str()), 0);
	system("rm -rf /tmp/bigdisc");

	pid_t host = startHost({"wait \"Plugins\" 20", "OK", "wait \"Movie List of\" 20", "GREEN", "sleep 120"});
	ASSERT_GT(host, 0);
	const std::string cp = std::string("cp\0-a\0", 6);
	for (int i = 0; i < 600 && processesWith(cp) == 0; ++i)
		sleepMs(50);
	ASSERT_GT(processesWith(cp), 0) << readFile("/tmp/host.log") << readFile("/tmp/screens");
	sleepMs(300);
	kill(host, SIGKILL);
	waitpid(host, 0, 0);
	int left = 1;
	for (int i = 0; i < 100 && (left = processesWith(cp) + processesWith(kBox)) > 0; ++i)
		sleepMs(50);
	EXPECT_EQ(left, 0) << "a process of the box outlived the host";
	EXPECT_TRUE(exists(kBox + "/hdd/dvd/.BIG.copying"));

	// The next start on the same box.
	host = startHost({"wait \"Plugins\" 20", "OK", "wait \"was cut short\" 20", "OK", "wait \"Movie List of\" 20",
	                  "EXIT", "wait \"Plugins\"", "OK", "wait \"Movie List of\" 20", "EXIT", "wait \"Plugins\"",
	                  "EXIT"});
	int status = -1;
	waitpid(host, &status, 0);
	std::string screens = readFile("/tmp/screens");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile("/tmp/host.log") << screens;
	EXPECT_NE(screens.find("The copy in /hdd/dvd/BIG was cut short"), std::string::npos) << screens;
	// Told once (the second entry into the plug-in is quiet); the records
	// are gone, the folder stays with its layout.
	const std::string log = readFile("/tmp/host.log");
	EXPECT_NE(log.find("[Movora] the copy in /hdd/dvd/BIG was cut short"), std::string::npos) << log;
	EXPECT_EQ(log.find("was cut short"), log.rfind("was cut short")) << log;
	EXPECT_FALSE(exists(kBox + "/hdd/dvd/.BIG.copying"));
	EXPECT_FALSE(exists(kBox + "/hdd/dvd/.BIG.copied"));
	EXPECT_TRUE(exists(kBox + "/hdd/dvd/BIG/VIDEO_TS"));
	system(("rm -rf " + kBox).c_str());
}

} // namespace
