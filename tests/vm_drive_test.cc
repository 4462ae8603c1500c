// --drive against a real kernel's optical driver: each test boots Debian's
// own kernel in a virtual machine (scripts/vm: QEMU's emulator, no KVM
// needed) with an emulated IDE DVD drive, and runs this build's stbhost
// there with --drive /dev/sr0, through its box, as on a PC with a drive.
// The guest sees the PC's root read-only and this test's folder /tmp/vm
// (its /tmp/out) writable; the box the host keeps (--box) is on an ext4
// disk the test fills before the boot, since only a file system with
// idmapped mounts lets the guest's root give the box its folders. QEMU's
// monitor changes the disc while the guest runs.
//
// ctest runs each test on its own, in the normal build only: a sanitizer's
// host in an emulated machine would take many minutes. Where QEMU or the
// guest's kernel (made by scripts/vm/make_guest.sh, ctest's VmGuest) is
// missing, the tests say so and skip.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace
{
constexpr const char *kQemu = "/usr/bin/qemu-system-x86_64";
constexpr const char *kGuestCache = BUILD_DIR "/vm-guest";
// Only a hang reaches these: under TCG on a loaded machine a boot and a
// host's run take minutes at worst.
constexpr int kGuestLimit = 900;
constexpr int kStepLimit = 300;

double now()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The title disc the drive holds: the tiny film authored as DVD-Video, grown
// (sparse) to a single-layer DVD's size, which is what makes the drive
// report DVD media rather than a CD.
constexpr long long kDvdBytes = 4700372992LL;

class VmDrive : public BoxTest
{
protected:
	const std::string out = "/tmp/vm";
	pid_t qemu = -1;
	double booted = 0;

	void SetUp() override
	{
		BoxTest::SetUp();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
		GTEST_SKIP() << "a sanitizer's host in an emulated machine is too slow: the normal build runs these";
#endif
#ifndef VOBPLAY_PROGRAM
		GTEST_SKIP() << "the demo box needs the player (vobplay)";
#endif
		if (access(kQemu, X_OK) != 0)
			GTEST_SKIP() << "no " << kQemu << " (sh scripts/deps.sh installs qemu-system-x86)";
		if (!exists(std::string(kGuestCache) + "/vmlinuz") || !exists(std::string(kGuestCache) + "/initrd.img"))
			GTEST_SKIP() << "no guest kernel in " << kGuestCache << " (sh scripts/vm/make_guest.sh " << kGuestCache
			             << " fetches Debian's)";
		makeDirs(out);
	}

	void TearDown() override
	{
		if (qemu > 0)
		{
			kill(qemu, SIGKILL);
			waitpid(qemu, 0, 0);
		}
		BoxTest::TearDown();
	}

	// A DVD-Video image of the tiny film labelled `label`, `bytes` long
	// (0: as made, a CD's size).
	std::string titleDisc(const std::string &label, long long bytes = kDvdBytes)
	{
		std::string image = "/tmp/disc.iso";
		EXPECT_EQ(system(("genisoimage -quiet -dvd-video -V '" + label + "' -o " + image + " " SOURCE_DIR
		                  "/fixtures/tiny_dvd").c_str()),
		          0);
		if (bytes > 0)
		{
			EXPECT_EQ(truncate(image.c_str(), bytes), 0);
		}
		return image;
	}

	// The guest's disk: the demo box, whose hdd the host keeps, on ext4.
	void demoDisk()
	{
		const std::string stage = "/tmp/vmdisk";
		ASSERT_EQ(makeDemoBox(stage + "/demo"), "");
		writeFile(out + "/disk.img", "");
		ASSERT_EQ(truncate((out + "/disk.img").c_str(), 1LL << 30), 0);
		int status = -1;
		std::string made = outputOf("mkfs.ext4 -q -F -d " + stage + " " + out + "/disk.img 2>&1", &status);
		ASSERT_EQ(status, 0) << made;
	}

	// The guest's script: the disk mounted, then `body` (sh), whose lines
	// may run the host with host OUTPUT OPTION... (its exit code goes to
	// run.log) and wait for the test's file NAME with await NAME.
	void guestScript(const std::string &body)
	{
		writeFile(out + "/run.sh",
		          "mkdir -p /tmp/disk && mount -t ext4 /dev/sda /tmp/disk || exit 90\n"
		          "host() { o=$1; shift; " BUILD_DIR "/stbhost --box /tmp/disk/demo \"$@\" >\"$o\" 2>&1; echo \"host: $?\"; }\n"
		          "await() { until [ -e /tmp/out/$1 ]; do sleep 0.2; done; }\n" +
		              body);
	}

	// Keys with a long limit on every wait: the guest is emulated.
	void keys(const std::string &name, const std::vector<std::string> &lines)
	{
		std::string text;
		for (const std::string &l : lines)
			text += l.compare(0, 5, "wait ") == 0 ? l + " " + std::to_string(kStepLimit) + "\n" : l + "\n";
		writeFile(out + "/" + name, text);
	}

	// Boots the guest with `image` in the drive ("" for an empty drive).
	void boot(const std::string &image)
	{
		booted = now();
		qemu = fork();
		if (qemu == 0)
		{
			int fd = open((out + "/qemu.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(fd, 1);
			dup2(fd, 2);
			execl("/bin/sh", "sh", SOURCE_DIR "/scripts/vm/boot.sh", kGuestCache, out.c_str(), image.c_str(),
			      (char *)0);
			_exit(127);
		}
		ASSERT_GT(qemu, 0);
	}

	// Waits for the shared file `name` to appear while the guest runs.
	bool awaitFile(const std::string &name)
	{
		double start = now();
		while (!exists(out + "/" + name))
		{
			if (qemu > 0 && waitpid(qemu, 0, WNOHANG) == qemu)
			{
				qemu = -1;
				return false;
			}
			if (now() - start > kGuestLimit)
				return false;
			usleep(200000);
		}
		return true;
	}

	// Waits for the guest to power off; its script's exit code, or -1.
	int finish()
	{
		double start = now();
		while (qemu > 0 && waitpid(qemu, 0, WNOHANG) != qemu)
		{
			if (now() - start > kGuestLimit)
			{
				ADD_FAILURE() << "the guest did not power off\n" << readFile(out + "/serial.log");
				return -1;
			}
			usleep(200000);
		}
		qemu = -1;
		std::string up = readFile(out + "/serial.log");
		size_t at = up.find("init: the guest is up at ");
		printf("[ guest    ] up at %s, powered off after %.0f s of the PC's time\n",
		       at == std::string::npos ? "?" : up.substr(at + 25, up.find('\n', at) - at - 25).c_str(),
		       now() - booted);
		std::string status = readFile(out + "/status");
		return status.empty() ? -1 : atoi(status.c_str());
	}

	std::string guestLog()
	{
		return "--- run.log\n" + readFile(out + "/run.log") + "--- serial.log (end)\n" + tail(readFile(out + "/serial.log"));
	}

	static std::string tail(const std::string &text)
	{
		return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
	}

	// One command to QEMU's monitor; its answer line ("" when it could not
	// be asked).
	std::string qmp(const std::string &command)
	{
		int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		struct sockaddr_un addr = {};
		addr.sun_family = AF_UNIX;
		snprintf(addr.sun_path, sizeof addr.sun_path, "%s/qmp.sock", out.c_str());
		if (fd < 0 || connect(fd, (struct sockaddr *)&addr, sizeof addr) < 0)
		{
			if (fd >= 0)
				close(fd);
			return "";
		}
		std::string buffer;
		// The greeting, the capabilities' answer, then the command's; events
		// may come between.
		auto answer = [&]() -> std::string {
			for (;;)
			{
				size_t nl = buffer.find('\n');
				if (nl != std::string::npos)
				{
					std::string line = buffer.substr(0, nl);
					buffer.erase(0, nl + 1);
					if (line.find("\"event\"") == std::string::npos)
						return line;
					continue;
				}
				struct pollfd p = {fd, POLLIN, 0};
				char chunk[4096];
				ssize_t n = poll(&p, 1, kStepLimit * 1000) == 1 ? read(fd, chunk, sizeof chunk) : -1;
				if (n <= 0)
					return "";
				buffer.append(chunk, n);
			}
		};
		std::string reply = answer();
		const std::string hello = "{\"execute\":\"qmp_capabilities\"}\n";
		if (write(fd, hello.data(), hello.size()) == (ssize_t)hello.size() && !answer().empty())
		{
			std::string line = command + "\n";
			reply = write(fd, line.data(), line.size()) == (ssize_t)line.size() ? answer() : "";
		}
		else
			reply = "";
		close(fd);
		return reply;
	}
};

// The screens of a host's output: each step's line (=== STEP) and what
// follows it, in order.
std::vector<std::pair<std::string, std::string>> screens(const std::string &output)
{
	std::vector<std::pair<std::string, std::string>> steps;
	size_t at = 0;
	while ((at = output.find("=== ", at)) != std::string::npos)
	{
		if (at > 0 && output[at - 1] != '\n')
		{
			at += 4;
			continue;
		}
		size_t nl = output.find('\n', at);
		size_t next = output.find("\n=== ", nl);
		steps.push_back({output.substr(at + 4, nl - at - 4),
		                 output.substr(nl + 1, next == std::string::npos ? std::string::npos : next - nl)});
		at = nl;
	}
	return steps;
}

// The screen after the `n`th (from 0) step that starts with `step`.
std::string screenAfter(const std::string &output, const std::string &step, int n = 0)
{
	for (auto &s : screens(output))
		if (s.first.compare(0, step.size(), step) == 0 && n-- == 0)
			return s.second;
	return "";
}

// The Movora main list, then back to the Plugins menu and out.
const std::vector<std::string> kOpenList = {"wait \"Plugins\"", "OK", "wait \"Movie List of\""};
const std::vector<std::string> kLeave = {"EXIT", "wait \"Plugins\"", "EXIT"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}
}

TEST_F(VmDrive, TheDrivesDiscIsCopiedIntoTheTitleFolder)
{
	std::string image = titleDisc("VM DISC");
	demoDisk();
	// The copy, then the list shows it.
	keys("keys", kOpenList + std::vector<std::string>{"GREEN", "wait \"Application finished!\"", "EXIT",
	                                                  "wait \"VMDISC\""} +
	                 kLeave);
	guestScript("dvd+rw-mediainfo /dev/sr0 | head -n 4\n"
	            "host /tmp/out/host.txt --drive /dev/sr0 --keys /tmp/out/keys\n"
	            "cp -r /tmp/disk/demo/hdd/dvd /tmp/out/titles\n");
	boot(image);
	ASSERT_EQ(finish(), 0) << guestLog();
	std::string host = readFile(out + "/host.txt");
	std::string run = readFile(out + "/run.log");
	// Debian's tool, through SG_IO, sees the emulated drive and a DVD.
	EXPECT_NE(run.find("QEMU DVD-ROM"), std::string::npos) << run;
	EXPECT_NE(run.find("Mounted Media:         10h, DVD-ROM"), std::string::npos) << run;
	EXPECT_NE(run.find("host: 0"), std::string::npos) << run << host;
	EXPECT_NE(host.find("Play movie from Device /dev/cdroms/cdrom0"), std::string::npos) << host;
	const std::string copy = out + "/titles/VMDISC";
	bool upper = exists(copy + "/VIDEO_TS/VTS_01_1.VOB"), lower = exists(copy + "/video_ts/vts_01_1.vob");
	ASSERT_TRUE(upper || lower) << host;
	EXPECT_TRUE(readFile(copy + (upper ? "/VIDEO_TS/VTS_01_1.VOB" : "/video_ts/vts_01_1.vob")) ==
	            readFile(SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/VTS_01_1.VOB"));
	EXPECT_EQ(host.find("is unfinished"), std::string::npos) << host;
}

// The Extras menu: from the list, the settings (BLUE) and their Extras
// (GREEN); its items from the top are Mount, UnMount, Erase, media info and
// Eject. Media info runs in a job window; eject runs without one; a mount
// that fails says so in a message box.
const std::vector<std::string> kExtras = {"BLUE", "wait \"Burnspeed\"", "GREEN", "wait \"CD/DVD media info\""};
const std::vector<std::string> kMediaInfo = {"DOWN", "DOWN", "DOWN", "OK", "wait \"Application finished!\"", "EXIT",
                                             "wait \"Eject\"", "UP", "UP", "UP"};
const std::vector<std::string> kEject = {"DOWN", "DOWN", "DOWN", "DOWN", "OK", "wait \"Eject\"", "UP", "UP", "UP", "UP"};
const std::vector<std::string> kMountFails = {"OK", "wait \"could not mount\"", "OK", "wait \"Eject\""};
const std::vector<std::string> kLeaveExtras = {"EXIT", "wait \"Burnspeed\"", "EXIT", "wait \"Movie List of\""};
// A copy of an empty drive: its job window, then the word that nothing was
// copied.
const std::vector<std::string> kCopyFails = {"GREEN", "wait \"Application finished!\"", "EXIT",
                                             "wait \"no readable disc\"", "OK", "wait \"Movie List of\""};
const std::string kFinished = "wait \"Application finished!\"";

// The screens an empty drive gives, from the list: the copy's job window
// with mount's word (the kernel's "no medium"), then that nothing was
// copied; media info's "no media mounted", or the drive's MEDIUM NOT
// PRESENT where it still reports the profile of the disc taken out; the
// Extras' mount's message box.
void expectEmptyDriveTold(const std::string &host)
{
	EXPECT_NE(screenAfter(host, kFinished, 0).find("no medium"), std::string::npos) << host;
	EXPECT_NE(screenAfter(host, "wait \"no readable disc\"").find("no readable disc"), std::string::npos) << host;
	std::string info = screenAfter(host, kFinished, 1);
	bool told = info.find("no media mounted") != std::string::npos ||
	            (info.find("MEDIUM NOT PRESENT") != std::string::npos && info.find("medium found") != std::string::npos);
	EXPECT_TRUE(told) << host;
	EXPECT_NE(screenAfter(host, "wait \"could not mount\"").find("could not mount"), std::string::npos) << host;
}

TEST_F(VmDrive, EjectOpensTheTrayADiscTakenOutIsAnEmptyDriveAndOnePutInIsSeen)
{
	std::string image = titleDisc("VM DISC");
	demoDisk();
	// Media info, then eject opens the tray: media info sees no disc (it
	// leaves the tray open; a mount would close it, as Linux closes a
	// drive's tray when the drive is opened).
	keys("keys1", kOpenList + kExtras + kMediaInfo + kEject + kMediaInfo + kLeaveExtras + kLeave);
	// The disc taken out through the monitor: an empty drive.
	keys("keys2", kOpenList + kCopyFails + kExtras + kMediaInfo + kMountFails + kLeaveExtras + kLeave);
	// A disc put in: media info sees it.
	keys("keys3", kOpenList + kExtras + kMediaInfo + kLeaveExtras + kLeave);
	guestScript("host /tmp/out/host1.txt --drive /dev/sr0 --keys /tmp/out/keys1\n"
	            "touch /tmp/out/ejected\n"
	            "await taken\n"
	            "host /tmp/out/host2.txt --drive /dev/sr0 --keys /tmp/out/keys2\n"
	            "ls /tmp/disk/demo/hdd/dvd >/tmp/out/titles.txt\n"
	            "touch /tmp/out/emptied\n"
	            "await inserted\n"
	            "host /tmp/out/host3.txt --drive /dev/sr0 --keys /tmp/out/keys3\n");
	boot(image);
	ASSERT_TRUE(awaitFile("ejected")) << guestLog();
	// Forced: the tray is open already, unless something in the guest
	// closed it again.
	std::string open = qmp("{\"execute\":\"blockdev-open-tray\",\"arguments\":{\"id\":\"cdrom\",\"force\":true}}");
	EXPECT_NE(open.find("\"return\""), std::string::npos) << open;
	std::string taken = qmp("{\"execute\":\"blockdev-remove-medium\",\"arguments\":{\"id\":\"cdrom\"}}");
	EXPECT_NE(taken.find("\"return\""), std::string::npos) << taken;
	writeFile(out + "/taken", "");
	ASSERT_TRUE(awaitFile("emptied")) << guestLog();
	std::string changed = qmp("{\"execute\":\"blockdev-change-medium\",\"arguments\":{\"id\":\"cdrom\","
	                          "\"filename\":\"" + image + "\",\"format\":\"raw\",\"read-only-mode\":\"read-only\"}}");
	EXPECT_NE(changed.find("\"return\""), std::string::npos) << changed;
	writeFile(out + "/inserted", "");
	ASSERT_EQ(finish(), 0) << guestLog();
	std::string first = readFile(out + "/host1.txt"), second = readFile(out + "/host2.txt"),
	            third = readFile(out + "/host3.txt");
	EXPECT_EQ(readFile(out + "/run.log"), "host: 0\nhost: 0\nhost: 0\n") << first << second << third;

	// Debian's dvd+rw-mediainfo asks the drive over SG_IO: the box's root
	// may send it that.
	std::string info = screenAfter(first, kFinished, 0);
	EXPECT_NE(info.find("QEMU DVD-ROM"), std::string::npos) << first;
	EXPECT_NE(info.find("DVD-ROM book"), std::string::npos) << first;
	// Debian's eject opened the emulated tray.
	EXPECT_NE(screenAfter(first, kFinished, 1).find("no media"), std::string::npos) << first;
	// Without the disc, copy, media info and mount fail as with an empty
	// drive, and nothing half-made is listed.
	expectEmptyDriveTold(second);
	EXPECT_EQ(screenAfter(second, "wait \"Movie List of\"", 1).find("New_Folder"), std::string::npos) << second;
	// The disc put in through the monitor is the drive's again.
	EXPECT_NE(screenAfter(third, kFinished, 0).find("DVD-ROM book"), std::string::npos) << third;
}

TEST_F(VmDrive, AnEmptyDriveIsToldByCopyMediaInfoMountAndPlayAndNothingHangs)
{
	demoDisk();
	keys("keys", kOpenList + kCopyFails + kExtras + kMediaInfo + kMountFails + kLeaveExtras +
	                 std::vector<std::string>{"OK", "wait \"Movie List of\"", "screen"} + kLeave);
	guestScript("host /tmp/out/host.txt --drive /dev/sr0 --keys /tmp/out/keys\n");
	boot("");
	ASSERT_EQ(finish(), 0) << guestLog();
	std::string host = readFile(out + "/host.txt");
	EXPECT_EQ(readFile(out + "/run.log"), "host: 0\n") << host;
	expectEmptyDriveTold(host);
	// The player tells why in its log, and the list is back.
	size_t play = host.find("the player holds the screen");
	ASSERT_NE(play, std::string::npos) << host;
	EXPECT_NE(host.find("No medium found", play), std::string::npos) << host;
	EXPECT_NE(screenAfter(host, "screen").find("Movie List of"), std::string::npos) << host;
}

TEST_F(VmDrive, ADataDiscIsCopiedButNotListedAsATitleAndACdIsToldAsSuch)
{
	// A data DVD: an ISO 9660 volume without VIDEO_TS, DVD-sized.
	makeDirs("/tmp/data");
	writeFile("/tmp/data/readme.txt", "photos, not a film\n");
	ASSERT_EQ(system("genisoimage -quiet -V 'DATA DISC' -o /tmp/data.iso /tmp/data"), 0);
	ASSERT_EQ(truncate("/tmp/data.iso", kDvdBytes), 0);
	demoDisk();
	keys("keys1", kOpenList + std::vector<std::string>{"GREEN", kFinished, "EXIT", "screen"} + kLeave);
	// The film's disc at a CD's size: the drive reports CD media.
	keys("keys2", kOpenList + kExtras + kMediaInfo + kLeaveExtras + kLeave);
	guestScript("host /tmp/out/host1.txt --drive /dev/sr0 --keys /tmp/out/keys1\n"
	            "ls /tmp/disk/demo/hdd/dvd >/tmp/out/titles.txt\n"
	            "touch /tmp/out/copied\n"
	            "await changed\n"
	            "host /tmp/out/host2.txt --drive /dev/sr0 --keys /tmp/out/keys2\n");
	std::string cd = titleDisc("FILM CD", 0);
	boot("/tmp/data.iso");
	ASSERT_TRUE(awaitFile("copied")) << guestLog();
	std::string changed = qmp("{\"execute\":\"blockdev-change-medium\",\"arguments\":{\"id\":\"cdrom\","
	                          "\"filename\":\"" + cd + "\",\"format\":\"raw\",\"read-only-mode\":\"read-only\"}}");
	EXPECT_NE(changed.find("\"return\""), std::string::npos) << changed;
	writeFile(out + "/changed", "");
	ASSERT_EQ(finish(), 0) << guestLog();
	std::string first = readFile(out + "/host1.txt"), second = readFile(out + "/host2.txt");
	EXPECT_EQ(readFile(out + "/run.log"), "host: 0\nhost: 0\n") << first << second;
	// The data is copied, but a folder without VIDEO_TS is no title.
	EXPECT_NE(readFile(out + "/titles.txt").find("DATADISC"), std::string::npos) << first;
	EXPECT_EQ(screenAfter(first, "screen").find("DATADISC"), std::string::npos) << first;
	// Debian's tool's own word on a CD.
	EXPECT_NE(screenAfter(second, kFinished, 0).find("non-DVD media"), std::string::npos) << second;
}
