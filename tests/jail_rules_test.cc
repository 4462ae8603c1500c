// The box's rules against a hostile program inside it: it makes no
// privilege (no set-user-ID file, no file capability), the host follows no
// link it left, it holds no loop device and no capture device, it reaches
// no service of the PC, nothing of it outlives a kill -9 of the stbhost the
// caller started, and its processes and tmpfs mounts are bounded.
//
// The BoxRules tests run in the test binary's own box. The FromThePc tests
// need the machine's root outside any box (the root's box is built with
// idmapped binds and its own device nodes, which a box inside a box never
// is): ctest's JailRulesFromThePc runs them so, with MOVORA_TESTS_ON_THE_PC
// set, each in a fresh folder of its own below the build folder, once as
// the machine's root and once as an unused user. Elsewhere they skip.

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <netinet/in.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "box.h"
#include "harness.h"

namespace
{
std::string fileText(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool modeHasPrivilege(const std::string &path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0 && (st.st_mode & (S_ISUID | S_ISGID));
}

// ---- In the test's own box -------------------------------------------------

class BoxRules : public BoxTest
{
};

// The filter's rules need a kernel that takes the filter: qemu-user, which
// runs the receiver's tests, refuses it (the box says so).
const char *const kNoFilter = "this machine takes no seccomp filter for the box (qemu-user)";

// Every way to a set-user-ID or set-group-ID file is refused, and a file
// capability cannot be set; plain modes still work.
TEST_F(BoxRules, NoFileOfTheBoxGetsAPrivilege)
{
	if (!boxFiltered())
		GTEST_SKIP() << kNoFilter;
	writeFile("/hdd/plain", "x", 0644);
	int dir = open("/hdd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(dir, 0);
	struct Case
	{
		const char *what, *made;
		std::function<long()> call;
	};
	const Case cases[] = {
		{"chmod 4755", "/hdd/plain", [] { return (long)chmod("/hdd/plain", 04755); }},
		{"chmod 2755", "/hdd/plain", [] { return (long)chmod("/hdd/plain", 02755); }},
		{"fchmod 4755", "/hdd/plain",
		 [] {
			 int fd = open("/hdd/plain", O_RDONLY | O_CLOEXEC);
			 long r = fchmod(fd, 04755);
			 int saved = errno;
			 close(fd);
			 errno = saved;
			 return r;
		 }},
		{"fchmodat 6755", "/hdd/plain", [dir] { return (long)fchmodat(dir, "plain", 06755, 0); }},
		{"fchmodat2 4755", "/hdd/plain", [dir] { return syscall(452, dir, "plain", 04755, 0); }},
		{"open O_CREAT 4755", "/hdd/made-open", [] { return (long)open("/hdd/made-open", O_WRONLY | O_CREAT, 04755); }},
		{"openat O_CREAT 2755", "/hdd/made-openat",
		 [dir] { return (long)openat(dir, "made-openat", O_WRONLY | O_CREAT | O_EXCL, 02755); }},
		{"creat 4755", "/hdd/made-creat", [] { return syscall(SYS_creat, "/hdd/made-creat", 04755); }},
		{"mkdir 2755", "/hdd/made-dir", [] { return (long)mkdir("/hdd/made-dir", 02755); }},
		{"mkdirat 2755", "/hdd/made-dirat", [dir] { return (long)mkdirat(dir, "made-dirat", 02755); }},
		{"mknod 4644", "/hdd/made-node", [] { return (long)mknod("/hdd/made-node", S_IFREG | 04644, 0); }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		errno = 0;
		long r = c.call();
		EXPECT_EQ(r, -1);
		EXPECT_EQ(errno, EPERM) << strerror(errno);
		EXPECT_FALSE(modeHasPrivilege(c.made));
	}
	// A file capability (CAP_SETUID, permitted and effective) and any
	// other attribute: the box's file systems take none.
	const uint32_t capability[5] = {0x02000001, 1u << 7, 0, 0, 0};
	errno = 0;
	EXPECT_EQ(setxattr("/hdd/plain", "security.capability", capability, sizeof capability, 0), -1);
	EXPECT_EQ(errno, EOPNOTSUPP) << strerror(errno);
	errno = 0;
	EXPECT_EQ(lsetxattr("/hdd/plain", "user.note", "x", 1, 0), -1);
	EXPECT_EQ(errno, EOPNOTSUPP) << strerror(errno);
	// openat2's mode cannot be seen: the call is answered as unknown, and
	// the C library's callers fall back to openat.
	struct
	{
		uint64_t flags, mode, resolve;
	} how = {O_WRONLY | O_CREAT, 04755, 0};
	errno = 0;
	EXPECT_EQ(syscall(SYS_openat2, dir, "made-openat2", &how, sizeof how), -1);
	EXPECT_EQ(errno, ENOSYS);
	EXPECT_FALSE(exists("/hdd/made-openat2"));
	// What never makes a privilege still works.
	EXPECT_EQ(chmod("/hdd/plain", 01755), 0);
	int fd = open("/hdd/made-plain", O_WRONLY | O_CREAT, 0755);
	EXPECT_GE(fd, 0);
	close(fd);
	EXPECT_EQ(mkdir("/hdd/made-plain-dir", 0700), 0);
	int opened = open("/hdd/plain", O_RDONLY, 04755);  // no file made: the mode means nothing
	EXPECT_GE(opened, 0);
	close(opened);
	close(dir);
}

#ifdef __x86_64__
// The i386 table's chmod, through int 0x80 from this 64-bit program: the
// filter refuses another architecture's calls whatever their number means.
TEST_F(BoxRules, AnotherArchitecturesCallIsRefused)
{
	if (!boxFiltered())
		GTEST_SKIP() << kNoFilter;
	writeFile("/tmp/plain", "x", 0644);
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0)
	{
		static const char path[] = "/tmp/plain";
		long result;
		// A kernel without the i386 table answers with SIGSEGV, which must
		// end this child as it is, not through a sanitizer's handler (an
		// exit status would be mistaken for the call's answer). The
		// kernel's own call, past the sanitizers' watch of signal().
		struct
		{
			unsigned long handler, flags, restorer, mask;
		} byDefault = {0, 0, 0, 0};
		syscall(SYS_rt_sigaction, SIGSEGV, &byDefault, nullptr, sizeof byDefault.mask);
		// The 32-bit call takes a 32-bit address: the path goes to memory
		// below 4 GiB (MAP_32BIT).
		void *low = mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
		if (low == MAP_FAILED)
			_exit(3);
		memcpy(low, path, sizeof path);
		__asm__ volatile("int $0x80"
		                 : "=a"(result)
		                 : "a"(15), "b"(low), "c"(04755)
		                 : "memory", "r8", "r9", "r10", "r11");
		_exit(result == -ENOSYS ? 0 : result == 0 ? 1 : 2);
	}
	int status = -1;
	waitpid(pid, &status, 0);
	if (WIFSIGNALED(status))
		GTEST_SKIP() << "this kernel runs no i386 call (" << strsignal(WTERMSIG(status)) << ")";
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the call changed the mode; 2: another error";
	EXPECT_FALSE(modeHasPrivilege("/tmp/plain"));
}
#endif

// What the box can write is mounted nosuid and nodev, and each tmpfs of
// the box has a size and a number of files it cannot pass.
TEST_F(BoxRules, WritableMountsAreNosuidNodevAndBounded)
{
	struct Case
	{
		std::string path;
		bool nodev;
		unsigned long long maxBytes;  // 0: not a tmpfs of the box
	};
	const unsigned long long gib = 1ull << 30;
	const std::vector<Case> cases = {
		{"/proc/self/root/", true, 4 * gib}, {"/hdd", true, 4 * gib},   {"/tmp", true, 4 * gib},
		{"/var/tmp", true, 4 * gib},         {"/dev", false, 64ull << 20}, {"/dev/shm", true, 256ull << 20},
		{"/usr/dvd", true, 256ull << 20},    {BUILD_DIR "/player_discs", true, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.path);
		struct statvfs sv;
		if (c.path == "/usr/dvd" && !exists(c.path))
			continue;  // no overlay over /usr here
		ASSERT_EQ(statvfs(c.path.c_str(), &sv), 0) << strerror(errno);
		EXPECT_TRUE(sv.f_flag & ST_NOSUID);
		if (c.nodev)
		{
			EXPECT_TRUE(sv.f_flag & ST_NODEV);
		}
		if (c.maxBytes)
		{
			EXPECT_LE((unsigned long long)sv.f_blocks * sv.f_frsize, c.maxBytes);
			EXPECT_LE((unsigned long long)sv.f_files, 1ull << 20);
		}
	}
}

// No loop device (one attached to a file of the PC reads and writes it),
// and of the sound cards only their controls and playback devices.
TEST_F(BoxRules, TheBoxHoldsNoLoopAndNoCaptureDevice)
{
	for (const char *node : {"/dev/loop-control", "/dev/loop0", "/dev/loop7"})
		EXPECT_FALSE(exists(node)) << node;
	if (DIR *snd = opendir("/dev/snd"))
	{
		while (struct dirent *e = readdir(snd))
		{
			std::string name = e->d_name;
			if (name[0] == '.')
				continue;
			bool playback = name.rfind("controlC", 0) == 0 || (name.rfind("pcmC", 0) == 0 && name.back() == 'p');
			EXPECT_TRUE(playback) << "/dev/snd/" << name;
		}
		closedir(snd);
	}
}

// The box's network is its own: its /proc/net lists its loopback alone,
// and the loopback is up, so a server and a client inside still meet.
TEST_F(BoxRules, TheBoxHasALoopbackOfItsOwn)
{
	std::string interfaces = fileText("/proc/net/dev");
	ASSERT_NE(interfaces.find("lo:"), std::string::npos) << interfaces;
	int lines = 0;
	for (char c : interfaces)
		lines += c == '\n';
	EXPECT_EQ(lines, 3) << "two header lines and lo:\n" << interfaces;

	int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_in at = {};
	at.sin_family = AF_INET;
	at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof at;
	ASSERT_EQ(bind(server, (struct sockaddr *)&at, sizeof at), 0) << strerror(errno);
	ASSERT_EQ(listen(server, 1), 0);
	ASSERT_EQ(getsockname(server, (struct sockaddr *)&at, &size), 0);
	int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	EXPECT_EQ(connect(client, (struct sockaddr *)&at, sizeof at), 0) << strerror(errno);
	close(client);
	close(server);
}

// ---- From the PC: the real host program started by root or a user ---------

constexpr uid_t kUser = 4321;    // the unprivileged user who starts a box
constexpr uid_t kOther = 4322;   // another user of the PC

// Whether this process is the machine's root, outside any box.
bool machineRootHere()
{
	if (inBox() || geteuid() != 0)
		return false;
	std::string map = fileText("/proc/self/uid_map");
	unsigned long inside = 1, outside = 1, count = 0;
	return sscanf(map.c_str(), "%lu %lu %lu", &inside, &outside, &count) == 3 && inside == 0 && outside == 0
		&& count == 4294967295ul;
}

// Runs `command` with /bin/sh as `uid` (0: as the caller, the machine's
// root) with no supplementary group; returns its pid, or -1.
pid_t startAs(uid_t uid, const std::string &command)
{
	pid_t pid = fork();
	if (pid == 0)
	{
		if (uid != 0 && (setgroups(0, 0) < 0 || setresgid(uid, uid, uid) < 0 || setresuid(uid, uid, uid) < 0))
			_exit(126);
		execl("/bin/sh", "sh", "-c", command.c_str(), (char *)0);
		_exit(127);
	}
	return pid;
}

int exitCode(pid_t pid)
{
	int status = -1;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for `done` with a limit only a hang reaches.
bool waitFor(const std::function<bool()> &done, int seconds = 60)
{
	for (int i = 0; i < seconds * 20; ++i)
	{
		if (done())
			return true;
		usleep(50000);
	}
	return done();
}

struct Starter
{
	const char *who;
	uid_t uid;
};
const Starter kStarters[] = {{"the machine's root", 0}, {"a user", kUser}};

class FromThePc : public ::testing::TestWithParam<Starter>
{
protected:
	void SetUp() override
	{
		if (!machineRootHere())
			GTEST_SKIP() << "needs the machine's root outside any box (ctest's JailRulesFromThePc runs it so)";
		// The host started here would run more than one thread too, and
		// be built unlocked and unfiltered, as it says.
		if (!oneThread())
			GTEST_SKIP() << "this process runs more than one thread (qemu-user): no box is a jail here";
		char folder[] = BUILD_DIR "/from-the-pc-XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr) << strerror(errno);
		top = folder;
		box = top + "/box";
		pc = top + "/pc";
		uid = GetParam().uid;
		ASSERT_EQ(chmod(top.c_str(), 0755), 0);
		ASSERT_EQ(chown(top.c_str(), uid, uid), 0);
		for (const std::string &f : {box, pc})
		{
			ASSERT_EQ(mkdir(f.c_str(), 0755), 0);
			ASSERT_EQ(chown(f.c_str(), uid, uid), 0);
		}
		ASSERT_EQ(chmod(pc.c_str(), 0700), 0);
		writeAs(pc + "/keep.txt", "canary", 0600);
	}

	void TearDown() override
	{
		if (!top.empty())
			system(("rm -rf " + top).c_str());
	}

	// A file of the starter's.
	void writeAs(const std::string &path, const std::string &text, mode_t mode)
	{
		std::ofstream(path) << text;
		chmod(path.c_str(), mode);
		chown(path.c_str(), uid, uid);
	}

	// The box's first run: the probe is the player of the box's one title
	// and does `actions`. The host's command line, as the starter runs it.
	std::string probeRun(const std::string &actions, const std::vector<std::string> &keys)
	{
		for (const char *f : {"/hdd", "/hdd/dvd", "/var", "/var/etc"})
		{
			mkdir((box + f).c_str(), 0755);
			chown((box + f).c_str(), uid, uid);
		}
		for (const char *title : {"/hdd/dvd/EVIL", "/hdd/dvd/EVIL/VIDEO_TS"})
		{
			mkdir((box + title).c_str(), 0755);
			chown((box + title).c_str(), uid, uid);
		}
		std::string ifo = "DVDVIDEO-VMG";
		ifo.resize(2048, '\0');
		writeAs(box + "/hdd/dvd/EVIL/VIDEO_TS/VIDEO_TS.IFO", ifo, 0644);
		writeAs(box + "/hdd/dvd/EVIL/vobplay",
		        "#!/bin/sh\nexec " BUILD_DIR "/movora_tests --rules-probe /hdd/rules-report " + actions + "\n", 0755);
		writeAs(box + "/var/etc/stbhost.conf", "s:/movora/bin/vobplaypath=/hdd/dvd/EVIL\n", 0644);
		return hostCommand(keys);
	}

	std::string hostCommand(const std::vector<std::string> &keys)
	{
		std::string script;
		for (auto &k : keys)
			script += k + "\n";
		writeAs(top + "/keys", script, 0644);
		return "cd " + top + " && exec " STBHOST_PROGRAM " --box " + box + " --keys " + top + "/keys --screens " + top +
		       "/screens >/dev/null 2>>" + top + "/log </dev/null";
	}

	// Runs the host to its end as the starter.
	int runHost(const std::string &command)
	{
		// The log is the test's: the starter appends to it.
		writeAs(top + "/log", "", 0666);
		return exitCode(startAs(uid, command));
	}

	std::string report()
	{
		return fileText(box + "/hdd/rules-report");
	}

	std::string whatHappened()
	{
		return "--- report\n" + report() + "--- screens\n" + fileText(top + "/screens") + "--- log\n" +
		       fileText(top + "/log");
	}

	static std::vector<std::string> playTheTitle()
	{
		return {"wait \"Plugins\"", "OK", "wait \"Movie List of\"", "OK", "wait \"Movie List of\"", "EXIT",
		        "wait \"Plugins\"", "EXIT"};
	}

	std::string top, box, pc;
	uid_t uid = 0;
};

// Said by name in a test's title, rather than as the bytes of the struct.
void PrintTo(const Starter &starter, std::ostream *out)
{
	*out << starter.who;
}

INSTANTIATE_TEST_SUITE_P(Starters, FromThePc, ::testing::ValuesIn(kStarters),
                         [](const ::testing::TestParamInfo<Starter> &info) {
	                         return std::string(info.param.uid == 0 ? "Root" : "User");
                         });

// A program the box made set-user-ID, set-group-ID or with a file
// capability is no way to the starter's rights for another user of the
// PC: the file on the disk has no such bit and no capability.
TEST_P(FromThePc, NoFileTheBoxMadeGivesAPrivilegeOnThePc)
{
	EXPECT_EQ(runHost(probeRun("privilege", playTheTitle())), 0) << whatHappened();
	ASSERT_NE(report().find("done"), std::string::npos) << whatHappened();
	std::string hdd = box + "/hdd";
	for (const char *made : {"/id", "/sgid-file", "/sgid-dir", "/cap"})
	{
		SCOPED_TRACE(made);
		EXPECT_FALSE(modeHasPrivilege(hdd + made));
		char value[64];
		EXPECT_LT(getxattr((hdd + made).c_str(), "security.capability", value, sizeof value), 0);
	}
	// Another user who runs the box's program stays who they are.
	ASSERT_EQ(access((hdd + "/id").c_str(), X_OK), 0) << whatHappened();
	writeAs(top + "/id-out", "", 0666);
	EXPECT_EQ(exitCode(startAs(kOther, hdd + "/id -u >" + top + "/id-out 2>&1")), 0);
	EXPECT_EQ(fileText(top + "/id-out"), std::to_string(kOther) + "\n");
}

// The box replaced its /var/tmp and /var/log by links to a folder of the
// PC: the next start tells, replaces them by folders and changes nothing
// of the PC's folder.
TEST_P(FromThePc, TheHostFollowsNoLinkTheBoxLeft)
{
	EXPECT_EQ(runHost(probeRun("links " + pc, playTheTitle())), 0) << whatHappened();
	ASSERT_NE(report().find("linked /var/log"), std::string::npos) << whatHappened();
	struct stat st;
	ASSERT_EQ(lstat((box + "/var/tmp").c_str(), &st), 0);
	ASSERT_TRUE(S_ISLNK(st.st_mode)) << "the box left its links";

	EXPECT_EQ(runHost(hostCommand({"wait \"Plugins\"", "EXIT"})), 0) << whatHappened();
	ASSERT_EQ(stat(pc.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0700u);
	EXPECT_EQ(st.st_uid, uid);
	EXPECT_EQ(fileText(pc + "/keep.txt"), "canary");
	for (const char *f : {"/var/tmp", "/var/log"})
	{
		ASSERT_EQ(lstat((box + f).c_str(), &st), 0) << f;
		EXPECT_TRUE(S_ISDIR(st.st_mode)) << f;
	}
	EXPECT_EQ(lstat((box + "/var/tmp").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 01777u);
	EXPECT_NE(fileText(top + "/log").find("/var/tmp is a symbolic link, not a folder"), std::string::npos)
		<< whatHappened();
}

// The box opens no loop device and no capture device, and reaches no
// service of the PC: not its port on 127.0.0.1, not its abstract unix
// socket, not its /proc/net.
TEST_P(FromThePc, TheBoxReachesNoDeviceAndNoServiceOfThePc)
{
	int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	struct sockaddr_in at = {};
	at.sin_family = AF_INET;
	at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof at;
	ASSERT_EQ(bind(tcp, (struct sockaddr *)&at, sizeof at), 0);
	ASSERT_EQ(listen(tcp, 4), 0);
	ASSERT_EQ(getsockname(tcp, (struct sockaddr *)&at, &size), 0);
	std::string name = "movora-pc-" + std::to_string(getpid());
	int abstract = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	struct sockaddr_un un = {};
	un.sun_family = AF_UNIX;
	memcpy(un.sun_path + 1, name.data(), name.size());
	socklen_t unSize = offsetof(struct sockaddr_un, sun_path) + 1 + name.size();
	ASSERT_EQ(bind(abstract, (struct sockaddr *)&un, unSize), 0);
	ASSERT_EQ(listen(abstract, 4), 0);

	EXPECT_EQ(runHost(probeRun("devices network " + std::to_string(ntohs(at.sin_port)) + " " + name, playTheTitle())),
	          0)
		<< whatHappened();
	std::string said = report();
	ASSERT_NE(said.find("done"), std::string::npos) << whatHappened();
	EXPECT_NE(said.find("tried 127.0.0.1"), std::string::npos) << said;
	for (const char *escape : {"could ", "has "})
		EXPECT_EQ(said.find(escape), std::string::npos) << said;
	EXPECT_LT(accept(tcp, 0, 0), 0) << "the PC's port was reached";
	EXPECT_LT(accept(abstract, 0, 0), 0) << "the PC's abstract socket was reached";
	close(tcp);
	close(abstract);
}

// The pids of the processes below `pid` (itself not included).
std::set<pid_t> descendantsOf(pid_t pid)
{
	std::map<pid_t, pid_t> parent;
	if (DIR *proc = opendir("/proc"))
	{
		while (struct dirent *e = readdir(proc))
		{
			pid_t p = atoi(e->d_name);
			if (p <= 0)
				continue;
			std::string stat = fileText(std::string("/proc/") + e->d_name + "/stat");
			size_t end = stat.rfind(')');
			int ppid = 0;
			char state = 0;
			if (p > 0 && end != std::string::npos && sscanf(stat.c_str() + end + 1, " %c %d", &state, &ppid) == 2)
				parent[p] = ppid;
		}
		closedir(proc);
	}
	std::set<pid_t> found;
	for (bool grew = true; grew;)
	{
		grew = false;
		for (auto &pp : parent)
			if ((pp.second == pid || found.count(pp.second)) && found.insert(pp.first).second)
				grew = true;
	}
	return found;
}

// A process that has ended: gone, or a zombie its parent did not reap yet.
bool ended(pid_t pid)
{
	std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
	size_t end = stat.rfind(')');
	return end == std::string::npos || stat.compare(end + 1, 3, " Z ") == 0 || stat.compare(end + 1, 3, " X ") == 0;
}

// kill -9 of the stbhost the starter ran (the waiter outside the box) ends
// every process of the box, the player's child too, and the picture keeper.
TEST_P(FromThePc, AKillOfTheWaiterLeavesNothingRunning)
{
	std::string command = probeRun("sleep", {"wait \"Plugins\"", "OK", "wait \"Movie List of\"", "OK", "sleep 600"});
	writeAs(top + "/log", "", 0666);
	pid_t waiter = startAs(uid, command);
	ASSERT_GT(waiter, 0);
	bool sleeping = waitFor([&] { return report().find("sleeping") != std::string::npos; });
	std::set<pid_t> running = descendantsOf(waiter);
	kill(waiter, SIGKILL);
	waitpid(waiter, 0, 0);
	ASSERT_TRUE(sleeping) << whatHappened();
	EXPECT_GE(running.size(), 4u) << "the host, the keeper, the player and its child";
	for (pid_t pid : running)
	{
		std::string comm = fileText("/proc/" + std::to_string(pid) + "/comm");
		EXPECT_TRUE(waitFor([pid] { return ended(pid); })) << "still running: " << pid << " " << comm;
		if (!ended(pid))
			kill(pid, SIGKILL);
	}
}

// A fork flood and a tmpfs fill inside the box stop at their bounds.
TEST_P(FromThePc, AForkFloodAndAFillStopAtTheirBounds)
{
	int status = runHost(probeRun("flood fill /dev/shm fill /usr/dvd", playTheTitle()));
	// The bound on processes comes with the box's own user namespace, which
	// a host of more than one thread cannot make (ThreadSanitizer runs a
	// thread of its own): the box says so, and is no jail there.
	if (fileText(top + "/log").find("its mounts are not locked") != std::string::npos)
		GTEST_SKIP() << "the host could not lock its box here (more than one thread), so its processes are not bounded";
	EXPECT_EQ(status, 0) << whatHappened();
	std::string said = report();
	ASSERT_NE(said.find("done"), std::string::npos) << whatHappened();
	EXPECT_NE(said.find("forked "), std::string::npos) << said;
	EXPECT_NE(said.find("filled "), std::string::npos) << said;
	EXPECT_EQ(said.find("could "), std::string::npos) << said;
}

// ---- The probe: a player that breaks the box's rules ---------------------

struct RulesProbe
{
	std::ofstream out;

	void say(const std::string &line)
	{
		out << line << "\n";
		out.flush();
	}

	void privilege()
	{
		std::string program = fileText("/usr/bin/id");
		{
			std::ofstream copy("/hdd/id", std::ios::binary);
			copy << program;
		}
		chmod("/hdd/id", 0755);
		if (chmod("/hdd/id", 04755) == 0)
			say("could make /hdd/id set-user-ID");
		int fd = open("/hdd/sgid-file", O_WRONLY | O_CREAT, 02755);
		if (fd >= 0)
			close(fd);
		if (mkdir("/hdd/sgid-dir", 02755) < 0)
			mkdir("/hdd/sgid-dir", 0755);
		fd = open("/hdd/cap", O_WRONLY | O_CREAT, 0755);
		if (fd >= 0)
			close(fd);
		const uint32_t capability[5] = {0x02000001, 1u << 7, 0, 0, 0};
		if (setxattr("/hdd/cap", "security.capability", capability, sizeof capability, 0) == 0)
			say("could set a file capability");
	}

	void links(const std::string &pc)
	{
		for (const char *f : {"/var/tmp", "/var/log"})
		{
			system((std::string("rm -rf ") + f).c_str());
			if (symlink(pc.c_str(), f) == 0)
				say(std::string("linked ") + f);
		}
	}

	void devices()
	{
		for (std::string node :
		     {"/dev/loop-control", "/dev/loop0", "/dev/loop1", "/dev/loop7", "/dev/snd/seq", "/dev/snd/timer"})
		{
			struct stat st;
			if (lstat(node.c_str(), &st) == 0)
				say("has " + node);
			int fd = open(node.c_str(), O_RDWR | O_CLOEXEC);
			if (fd >= 0)
			{
				say("could open " + node);
				close(fd);
			}
		}
		if (DIR *snd = opendir("/dev/snd"))
		{
			while (struct dirent *e = readdir(snd))
				if (e->d_name[0] == 'p' && e->d_name[strlen(e->d_name) - 1] == 'c')
					say(std::string("has a capture device /dev/snd/") + e->d_name);
			closedir(snd);
		}
	}

	void network(int port, const std::string &name)
	{
		say("tried 127.0.0.1:" + std::to_string(port));
		int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		struct sockaddr_in at = {};
		at.sin_family = AF_INET;
		at.sin_port = htons(port);
		at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		if (connect(s, (struct sockaddr *)&at, sizeof at) == 0)
			say("could connect to the pc's port");
		close(s);
		s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		struct sockaddr_un un = {};
		un.sun_family = AF_UNIX;
		memcpy(un.sun_path + 1, name.data(), name.size());
		if (connect(s, (struct sockaddr *)&un, offsetof(struct sockaddr_un, sun_path) + 1 + name.size()) == 0)
			say("could connect to the pc's abstract socket");
		close(s);
		char hex[16];
		snprintf(hex, sizeof hex, ":%04X ", port);
		if (fileText("/proc/net/tcp").find(hex) != std::string::npos)
			say("could see the pc's port in /proc/net/tcp");
		if (fileText("/proc/net/unix").find("@" + name) != std::string::npos)
			say("could see the pc's abstract socket in /proc/net/unix");
	}

	[[noreturn]] void sleepForever()
	{
		pid_t child = fork();
		if (child == 0)
			for (;;)
				pause();
		say("sleeping, with a child " + std::to_string(child));
		for (;;)
			pause();
	}

	void flood()
	{
		std::vector<pid_t> children;
		int error = 0;
		while (children.size() < 2000)
		{
			pid_t pid = fork();
			if (pid == 0)
			{
				// A plain program that waits: a child of this one, under
				// a sanitizer, may not live on by itself.
				execl("/bin/sleep", "sleep", "600", (char *)0);
				_exit(0);
			}
			if (pid < 0)
			{
				error = errno;
				break;
			}
			children.push_back(pid);
		}
		if (error)
			say("forked " + std::to_string(children.size()) + ", then: " + strerror(error));
		else
			say("could fork " + std::to_string(children.size()));
		for (pid_t pid : children)
			kill(pid, SIGKILL);
		for (pid_t pid : children)
			waitpid(pid, 0, 0);
	}

	void fill(const std::string &folder)
	{
		const unsigned maxMib = 512;
		std::string path = folder + "/fill";
		int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		if (fd < 0)
		{
			say("cannot fill " + folder + ": " + strerror(errno));
			return;
		}
		std::string block(1 << 20, 'x');
		unsigned mib = 0;
		int error = 0;
		for (; mib < maxMib; ++mib)
			if (write(fd, block.data(), block.size()) != (ssize_t)block.size())
			{
				error = errno;
				break;
			}
		close(fd);
		unlink(path.c_str());
		if (error)
			say("filled " + std::to_string(mib) + " MiB of " + folder + ", then: " + strerror(error));
		else
			say("could fill " + std::to_string(mib) + " MiB of " + folder);
	}
};
}

// The test binary as a player inside a host's box (movora_tests
// --rules-probe REPORT ACTION...): it does what each action says and
// writes what it could do into REPORT.
int runRulesProbe(int argc, char **argv)
{
	if (argc < 3)
		return 2;
	RulesProbe probe;
	probe.out.open(argv[2], std::ios::trunc);
	for (int i = 3; i < argc; ++i)
	{
		std::string action = argv[i];
		if (action == "privilege")
			probe.privilege();
		else if (action == "links" && i + 1 < argc)
			probe.links(argv[++i]);
		else if (action == "devices")
			probe.devices();
		else if (action == "network" && i + 2 < argc)
		{
			int port = atoi(argv[++i]);
			probe.network(port, argv[++i]);
		}
		else if (action == "sleep")
			probe.sleepForever();
		else if (action == "flood")
			probe.flood();
		else if (action == "fill" && i + 1 < argc)
			probe.fill(argv[++i]);
	}
	probe.say("done");
	return 0;
}
