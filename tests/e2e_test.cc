// The demo session end to end: the host program in a demo box made by
// scripts/make_demo_box.sh (a real DVD folder and ISO image, a virtual
// drive holding an ISO image labelled "DEMO DISC", Debian's real disc tools
// and the player), driven by key scripts as a viewer would.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "picture_colours.h"

namespace
{
const std::string kDemo = "/tmp/demo";
// How long the film runs before its snapshot: long enough that the
// picture is one of the title's whole ones even on a loaded machine, where
// the player's start takes a second; later still in a ThreadSanitizer build
// of the host, which starts it.
#if defined(__SANITIZE_THREAD__)
const char *const kFilmStarts = "sleep 3";
#else
const char *const kFilmStarts = "sleep 2";
#endif

class DemoSession : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
#ifndef VOBPLAY_PROGRAM
		GTEST_SKIP() << "the player was not built (libdvdread or FFmpeg development files missing)";
#else
		for (const char *tool : {"/usr/bin/genisoimage", "/usr/bin/growisofs", "/usr/bin/dvd+rw-mediainfo",
		                         "/usr/bin/isoinfo", "/usr/bin/fuseiso"})
			if (access(tool, X_OK) != 0)
				GTEST_SKIP() << tool << " is missing (sh scripts/deps.sh installs it)";
		if (!exists(SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/VIDEO_TS.IFO"))
			GTEST_SKIP() << "fixtures/tiny_dvd is missing";
		ASSERT_EQ(makeDemoBox(kDemo), "");
#endif
	}

	// Runs the host program on the demo box with the key script (which
	// starts and ends in the plug-in menu) and the further options; returns
	// the steps and screens it wrote, and expects it to end well.
	std::string session(const std::vector<std::string> &keys, const std::string &options = "")
	{
		std::string script;
		for (auto &k : keys)
			script += k + "\n";
		writeFile("/tmp/keys", script);
		// Relative picture names are the caller's: the test's /tmp.
		std::string command = "cd /tmp && STBHOST_JOURNAL=/var/log/journal " + std::string(STBHOST_PROGRAM) +
			" --box " + kDemo + " " + options + " --keys /tmp/keys --screens /tmp/screens </dev/null 2>/tmp/stderr";
		int status = system(command.c_str());
		std::string screens = readFile("/tmp/screens");
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile("/tmp/stderr") << screens;
		return screens;
	}

	// The journal the session kept in the demo box's /var/log.
	std::string demoJournal() { return readFile(kDemo + "/var/log/journal"); }

	// Movora from the menu, then the keys, then back out to the menu.
	static std::vector<std::string> inMovora(std::vector<std::string> keys)
	{
		keys.insert(keys.begin(), {"wait \"Plugins\"", "OK", "wait \"Movie List of\""});
		keys.insert(keys.end(), {"wait \"Movie List of\"", "EXIT", "wait \"Plugins\"", "EXIT"});
		return keys;
	}

	// The media tools menu (configuration, then Extras), the keys there,
	// and back out; the menu starts on its first row, "Mount".
	static std::vector<std::string> inMediaTools(std::vector<std::string> keys)
	{
		keys.insert(keys.begin(), {"BLUE", "wait \"Burnspeed\"", "GREEN", "wait \"CD/DVD media info\""});
		keys.insert(keys.end(), {"wait \"Eject\"", "EXIT", "wait \"Burnspeed\"", "EXIT"});
		return inMovora(keys);
	}

	// The keys that run a media tool whose answer the console shows, from
	// the row `moves` above (UP) or below (DOWN) it.
	static std::vector<std::string> job(std::vector<std::string> moves)
	{
		moves.insert(moves.end(), {"OK", "wait \"Application finished!\" 60", "screen", "EXIT"});
		return moves;
	}

	std::string driveInfo(const char *option) { return outputOf("isoinfo " + std::string(option) + " -i " + kDemo + "/cdroms/cdrom0 2>&1"); }
};
}

// The rows at the start: the drive, Tiny_Image.iso, Tiny_Movie.
TEST_F(DemoSession, PlaysTheDriveTheImageAndTheFolderWithThePlayer)
{
	std::string screens = session(inMovora({"OK", "sleep 0.3", "EXIT", "wait \"Movie List of\"", "DOWN", "OK",
	                                        "sleep 0.3", "EXIT", "wait \"Movie List of\"", "DOWN", "OK", "sleep 0.3",
	                                        "EXIT"}));
	EXPECT_NE(screens.find("Tiny_Image.iso"), std::string::npos) << screens;
	EXPECT_EQ(screens.find("Holiday_Photos"), std::string::npos) << "a folder without VIDEO_TS is not a title";
	EXPECT_EQ(screens.find("notes.txt"), std::string::npos);
	std::string journal = demoJournal();
	size_t drive = journal.find("player vobplay /dev/cdroms/cdrom0");
	size_t image = journal.find("player vobplay /hdd/dvd/Tiny_Image.iso");
	size_t folder = journal.find("player vobplay /hdd/dvd/Tiny_Movie");
	ASSERT_NE(drive, std::string::npos) << journal;
	ASSERT_NE(image, std::string::npos) << journal;
	ASSERT_NE(folder, std::string::npos) << journal;
	EXPECT_LT(drive, image);
	EXPECT_LT(image, folder);
	// The player's key cache was removed after each run.
	EXPECT_FALSE(exists(kDemo + "/tmp/dvdcss"));
}

TEST_F(DemoSession, CopiesTheVirtualDiscIntoAFolderNamedAfterItsLabel)
{
	std::string screens = session(inMovora({"GREEN", "wait \"Application finished!\" 60", "EXIT"}));
	// "DEMO DISC" without its blank; the image has plain ISO 9660 names,
	// which the user-space mount shows in lower case.
	std::string copy = kDemo + "/hdd/dvd/DEMODISC";
	bool upper = exists(copy + "/VIDEO_TS/VTS_01_1.VOB"), lower = exists(copy + "/video_ts/vts_01_1.vob");
	EXPECT_TRUE(upper || lower) << screens;
	std::string vob = readFile(copy + (upper ? "/VIDEO_TS/VTS_01_1.VOB" : "/video_ts/vts_01_1.vob"));
	EXPECT_EQ(vob, readFile(SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/VTS_01_1.VOB"));
	EXPECT_NE(screens.find("DEMODISC"), std::string::npos) << "the new title is listed";
}

TEST_F(DemoSession, BurnsTheImageAndTheFolderToTheVirtualDriveWithGrowisofs)
{
	struct Case
	{
		const char *row;           // keys to the row
		std::string expectLabel;   // the drive's label afterwards
	};
	// A rewritable disc takes both, one after the other. An image keeps its
	// own label; a folder is labelled with its name.
	const Case cases[] = {{"DOWN", "Volume id: TINY_IMAGE"}, {"DOWN\nDOWN", "Volume id: Tiny_Movie"}};
	for (const Case &c : cases)
	{
		std::vector<std::string> keys;
		for (const char *k : {c.row})
			keys.push_back(k);
		keys.insert(keys.end(), {"YELLOW", "wait \"Application finished!\" 60", "EXIT"});
		std::string screens = session(inMovora(keys), "--disc blank-dvd+rw");
		EXPECT_NE(screens.find("builtin_dd"), std::string::npos) << screens;
		EXPECT_EQ(screens.find(":-("), std::string::npos) << screens;
		EXPECT_NE(screens.find("Verified: the disc matches Tiny_"), std::string::npos) << screens;
		EXPECT_NE(driveInfo("-d").find(c.expectLabel), std::string::npos) << driveInfo("-d");
		EXPECT_NE(driveInfo("-l").find("VTS_01_1.VOB"), std::string::npos) << driveInfo("-l");
	}
}

// Every media tool on the demo disc, a DVD-ROM in the virtual writer.
// Rows: Mount, Unmount, Erase, media info, Eject.
TEST_F(DemoSession, RunsEachMediaToolOnTheVirtualWriter)
{
	std::vector<std::string> keys = {"OK", "wait \"Sucesfully  mounted\"", "OK",
	                                 "DOWN", "OK", "wait \"Sucesfully  unmounted\"", "OK"};
	for (auto &k : job({"DOWN", "DOWN"}))   // media info
		keys.push_back(k);
	for (auto &k : job({"UP"}))             // erase
		keys.push_back(k);
	keys.insert(keys.end(), {"DOWN", "DOWN", "OK"});   // eject: no message follows
	for (auto &k : job({"UP"}))             // media info of the empty tray
		keys.push_back(k);
	keys.insert(keys.end(), {"UP", "UP", "UP", "OK", "wait \"could not mount\"", "OK"});
	std::string screens = session(inMediaTools(keys));

	size_t info = screens.find("Mounted Media:         10h, DVD-ROM");
	ASSERT_NE(info, std::string::npos) << screens;
	EXPECT_NE(screens.find("Volume Label:          DEMO DISC", info), std::string::npos) << screens;
	size_t erase = screens.find("not DVD±RW: nothing to format", info);
	EXPECT_NE(erase, std::string::npos) << screens;
	EXPECT_NE(screens.find("no media mounted", erase), std::string::npos) << "after the eject\n" << screens;
	EXPECT_NE(screens.find("could not mount the filesystem", erase), std::string::npos) << screens;
	// An empty drive is still a drive: the list keeps its row.
	size_t back = screens.rfind("=== wait \"Movie List of\"");
	EXPECT_NE(screens.find("Play movie from Device /dev/cdroms/cdrom0", back), std::string::npos) << screens;
	// The refused erase left the disc whole, back on the shelf.
	EXPECT_EQ(outputOf("readlink " + kDemo + "/cdroms/cdrom0"), "no-disc\n");
	EXPECT_NE(outputOf("isoinfo -d -i " + kDemo + "/cdroms/shelf/demo-disc.iso").find("Volume id: DEMO DISC"),
	          std::string::npos);
}

// A blank DVD+RW from the shelf: burn, media info, erase, media info.
TEST_F(DemoSession, BurnsAndErasesABlankDvdPlusRwFromTheShelf)
{
	session(inMovora({"DOWN", "YELLOW", "wait \"Application finished!\" 60", "EXIT"}), "--disc blank-dvd+rw");
	std::string image = readFile(kDemo + "/cdroms/shelf/blank-dvd+rw.iso");
	ASSERT_GT(image.size(), 32774u);
	EXPECT_EQ(image.compare(32769, 5, "CD001"), 0);

	std::vector<std::string> keys = job({"DOWN", "DOWN", "DOWN"});   // media info
	for (auto &k : job({"UP"}))                                       // erase
		keys.push_back(k);
	for (auto &k : job({"DOWN"}))                                     // media info
		keys.push_back(k);
	std::string screens = session(inMediaTools(keys));
	size_t burned = screens.find("Disc status:           complete");
	ASSERT_NE(burned, std::string::npos) << screens;
	EXPECT_NE(screens.find("Volume Label:          TINY_IMAGE", burned), std::string::npos) << screens;
	// The used size is the burned image's, in 2 KiB blocks.
	std::string used = std::to_string(readFile(kDemo + "/hdd/dvd/Tiny_Image.iso").size() / 2048) + "*2048=";
	EXPECT_NE(screens.find("READ CAPACITY:          " + used, burned), std::string::npos) << used << screens;
	size_t erased = screens.find("is blank", burned);
	ASSERT_NE(erased, std::string::npos) << screens;
	EXPECT_NE(screens.find("Disc status:           blank", erased), std::string::npos) << screens;
	EXPECT_NE(screens.find("READ CAPACITY:          0*2048=0", erased), std::string::npos) << screens;
	EXPECT_EQ(readFile(kDemo + "/cdroms/shelf/blank-dvd+rw.disc"), "kind=DVD+RW\nstate=blank\n");
}

TEST_F(DemoSession, DeletesTheCopiedTitle)
{
	session(inMovora({"GREEN", "wait \"Application finished!\" 60", "EXIT"}));
	ASSERT_TRUE(exists(kDemo + "/hdd/dvd/DEMODISC"));
	// The copy is the first title row, below the drive.
	std::string screens = session(inMovora({"DOWN", "RED", "wait \"Application finished!\" 30", "EXIT"}));
	EXPECT_NE(screens.find("deleting /hdd/dvd/DEMODISC"), std::string::npos) << screens;
	EXPECT_FALSE(exists(kDemo + "/hdd/dvd/DEMODISC"));
	EXPECT_TRUE(exists(kDemo + "/hdd/dvd/Tiny_Movie/VIDEO_TS/VIDEO_TS.IFO"));
}

TEST_F(DemoSession, ChangesAndSavesTheSettings)
{
	// Down to the speed list, one step right (12x), save.
	session(inMovora({"BLUE", "wait \"Burnspeed\"", "DOWN", "DOWN", "DOWN", "RIGHT", "RED"}));
	std::string store = readFile(kDemo + "/var/etc/stbhost.conf");
	EXPECT_NE(store.find("s:/movora/settings/speed=12"), std::string::npos) << store;
	EXPECT_NE(store.find("s:/movora/bin/burnpath=/hdd/dvd_tools/bin"), std::string::npos) << store;
}

TEST_F(DemoSession, BrowsesAndPlaysThroughTheFileBrowser)
{
	// /hdd: [dvd], [dvd_tools]; /hdd/dvd: [Holiday_Photos], [Tiny_Movie],
	// then the image; Tiny_Movie/VIDEO_TS: "Play dvd". EXIT leaves the
	// browser from any folder.
	std::string screens = session({"wait \"Plugins\"", "DOWN", "OK", "wait \"[dvd_tools]\"", "OK",
	                               "wait \"Tiny_Image.iso\"", "DOWN", "DOWN", "OK", "sleep 0.3", "EXIT",
	                               "wait \"Tiny_Image.iso\"", "UP", "OK", "wait \"[VIDEO_TS]\"", "OK",
	                               "wait \"Play dvd\"", "OK", "sleep 0.3", "EXIT", "wait \"Play dvd\"", "EXIT",
	                               "wait \"Plugins\"", "EXIT"});
	std::string journal = demoJournal();
	EXPECT_NE(journal.find("player vobplay.sh /hdd/dvd/Tiny_Image.iso"), std::string::npos) << journal << screens;
	EXPECT_NE(journal.find("player vobplay /hdd/dvd/Tiny_Image.iso"), std::string::npos) << journal;
	EXPECT_NE(journal.find("player vobplay /hdd/dvd/Tiny_Movie/VIDEO_TS/"), std::string::npos) << journal;
}

// The host's own menu puts a shelf disc into the tray and opens it; --disc
// does so from the command line, and refuses a disc the shelf lacks
// before anything starts.
TEST_F(DemoSession, TheDiscTrayMenuAndDiscOptionChangeTheDiscInTheTray)
{
	const std::string tray = kDemo + "/cdroms/cdrom0";
	auto inTray = [&] {
		char to[256];
		ssize_t n = readlink(tray.c_str(), to, sizeof to);
		return n < 0 ? std::string("(empty)") : std::string(to, n);
	};
	EXPECT_EQ(inTray(), "shelf/demo-disc.iso");
	// Menu rows, by name: blank-dvd+rw, blank-dvd-r, demo-disc, then "Open the tray".
	std::string screens = session({"wait \"Plugins\"", "DOWN", "DOWN", "OK", "wait \"Open the tray\"", "DOWN", "OK",
	                               "wait \"is in the tray\"", "OK", "wait \"Plugins\"", "EXIT"});
	EXPECT_NE(screens.find("demo-disc  (in the tray)"), std::string::npos) << screens;
	EXPECT_EQ(inTray(), "shelf/blank-dvd-r.iso");
	session({"wait \"Plugins\"", "DOWN", "DOWN", "OK", "wait \"Open the tray\"", "DOWN", "DOWN", "DOWN", "OK",
	         "wait \"holds no disc\"", "OK", "wait \"Plugins\"", "EXIT"});
	EXPECT_EQ(inTray(), "no-disc");
	for (const char *name : {"blank-dvd-r", "blank-dvd+rw", "demo-disc"})
		EXPECT_TRUE(exists(kDemo + "/cdroms/shelf/" + name + ".iso")) << name << " stays on the shelf";

	session({"wait \"Plugins\"", "EXIT"}, "--disc blank-dvd+rw");
	EXPECT_EQ(inTray(), "shelf/blank-dvd+rw.iso");

	int status = 0;
	std::string out = outputOf(std::string(STBHOST_PROGRAM) + " --box " + kDemo +
	                               " --disc no-such-disc --keys /dev/null 2>&1", &status);
	EXPECT_EQ(status, 2) << out;
	EXPECT_NE(out.find("no disc 'no-such-disc'"), std::string::npos) << out;
	EXPECT_NE(out.find("blank-dvd+rw, blank-dvd-r, demo-disc"), std::string::npos) << out;
	EXPECT_EQ(out.find("==="), std::string::npos) << "nothing started";
	EXPECT_EQ(inTray(), "shelf/blank-dvd+rw.iso");
}

namespace
{

// Every file below `folder` (relative path → contents), and whether each
// file and folder is writable by its owner.
std::map<std::string, std::string> treeFiles(const std::string &folder, bool *writable)
{
	std::map<std::string, std::string> files;
	std::vector<std::string> pending = {""};
	while (!pending.empty())
	{
		std::string rel = pending.back();
		pending.pop_back();
		struct stat st;
		if (lstat((folder + rel).c_str(), &st) != 0)
			continue;
		if (!(st.st_mode & S_IWUSR))
			*writable = false;
		if (S_ISREG(st.st_mode))
			{
			std::ifstream in(folder + rel, std::ios::binary);
			files[rel].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}
		else if (S_ISDIR(st.st_mode))
			if (DIR *dir = opendir((folder + rel).c_str()))
			{
				while (dirent *entry = readdir(dir))
					if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
						pending.push_back(rel + "/" + entry->d_name);
				closedir(dir);
			}
	}
	return files;
}

// The round trip on the demo box's real tools: copy the virtual disc,
// burn the copy back to the drive, copy the burned disc again.
TEST_F(DemoSession, ACopiedDiscBurnsAndCopiesBackUnchanged)
{
	// The demo disc (a DVD-ROM) is copied; the copy goes onto a blank DVD+RW,
	// which is then copied in turn.
	std::string screens = session(inMovora({"GREEN", "wait \"Application finished!\" 60", "EXIT", "wait \"DEMODISC\""}));
	// The copy is the first title below the drive.
	screens += session(inMovora({"DOWN", "YELLOW", "wait \"Application finished!\" 60", "screen", "EXIT",
	                             "wait \"Movie List of\"", "GREEN", "wait \"Application finished!\" 60", "EXIT",
	                             "wait \"DEMODISC_1\""}),
	                   "--disc blank-dvd+rw");
	EXPECT_EQ(screens.find("Could not find correct"), std::string::npos) << screens;
	EXPECT_NE(screens.find("Verified: the disc matches DEMODISC"), std::string::npos) << screens;
	EXPECT_NE(driveInfo("-d").find("Volume id: DEMODISC"), std::string::npos) << driveInfo("-d");

	const std::string first = kDemo + "/hdd/dvd/DEMODISC", second = kDemo + "/hdd/dvd/DEMODISC_1";
	bool writable = true;
	std::map<std::string, std::string> a = treeFiles(first, &writable), b = treeFiles(second, &writable);
	EXPECT_TRUE(writable);
	EXPECT_EQ(a, b);
	std::vector<std::string> names;
	for (auto &file : a)
		names.push_back(file.first);
	EXPECT_EQ(names, std::vector<std::string>({"/VIDEO_TS/VIDEO_TS.BUP", "/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VTS_01_0.BUP",
	                                           "/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_1.VOB"}));
	EXPECT_EQ(a["/VIDEO_TS/VTS_01_1.VOB"], readFile(SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/VTS_01_1.VOB"));

	// Both play whole with the player (its 100 pictures, shown or, when
	// late, dropped) and play from the list.
	for (const std::string &copy : {first, second})
	{
		int status = -1;
		std::string out = outputOf(std::string(VOBPLAY_PROGRAM) + " " + copy + " 2>&1", &status);
		EXPECT_EQ(status, 0) << out;
		long shown = 0, dropped = 0;
		size_t at = out.find("vobplay: ");
		while (at != std::string::npos &&
		       sscanf(out.c_str() + at, "vobplay: %ld pictures shown, %ld dropped", &shown, &dropped) != 2)
			at = out.find("vobplay: ", at + 1);
		EXPECT_EQ(shown + dropped, 100) << out;
	}
	session(inMovora({"DOWN", "OK", "wait \"Movie List of\"", "DOWN", "OK"}));
	std::string journal = demoJournal();
	EXPECT_NE(journal.find("player vobplay /hdd/dvd/DEMODISC\n"), std::string::npos) << journal;
	EXPECT_NE(journal.find("player vobplay /hdd/dvd/DEMODISC_1\n"), std::string::npos) << journal;
}

// A burner that writes one wrong byte onto a blank DVD+RW: the
// verification names the first difference; a failed burn is not verified
// at all.
TEST_F(DemoSession, VerificationShowsTheFirstDifferenceAndSkipsAFailedBurn)
{
	const std::string drive = kDemo + "/cdroms/cdrom0";
	unlink((kDemo + "/hdd/dvd_tools/bin/growisofs").c_str());
	writeFile(kDemo + "/hdd/dvd_tools/bin/growisofs",
	          "#!/bin/sh\n" SOURCE_DIR "/boxbin/growisofs \"$@\" || exit $?\n"
	          "[ -f /var/flip_at ] && dd if=/var/flip_byte of=/dev/cdroms/cdrom0 bs=1 seek=$(cat /var/flip_at) "
	          "conv=notrunc 2>/dev/null\nexit 0\n",
	          0755);
	auto flip = [&](long offset) {
		std::string disc = readFile(drive);
		ASSERT_LT((size_t)offset, disc.size());
		writeFile(kDemo + "/var/flip_at", std::to_string(offset));
		writeFile(kDemo + "/var/flip_byte", std::string(1, (char)(disc[offset] ^ 0xff)));
	};
	auto burn = [&](const char *rows, const std::string &disc = "blank-dvd+rw") {
		std::vector<std::string> keys;
		for (const char *k : {rows})
			keys.push_back(k);
		keys.insert(keys.end(), {"YELLOW", "wait \"Application finished!\" 60", "screen", "EXIT"});
		return session(inMovora(keys), "--disc " + disc);
	};

	// The image: its bytes against the disc's.
	flip(40000);
	std::string screens = burn("DOWN");
	EXPECT_NE(screens.find("The disc does not match Tiny_Image.iso:"), std::string::npos) << screens;
	EXPECT_NE(screens.find("differ: byte 40001"), std::string::npos) << screens;
	EXPECT_EQ(screens.find("Verified"), std::string::npos) << screens;

	// The folder: file by file; the wrong byte lies inside the title's VOB.
	unlink((kDemo + "/var/flip_at").c_str());
	screens = burn("DOWN\nDOWN");
	ASSERT_NE(screens.find("Verified: the disc matches Tiny_Movie"), std::string::npos) << screens;
	std::string vob = readFile(SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/VTS_01_1.VOB");
	size_t at = readFile(drive).find(vob.substr(100000, 4096));
	ASSERT_NE(at, std::string::npos);
	flip((long)(at - 100000 + 100500));
	screens = burn("DOWN\nDOWN");
	EXPECT_NE(screens.find("The disc does not match Tiny_Movie:"), std::string::npos) << screens;
	EXPECT_NE(screens.find("VTS_01_1.VOB"), std::string::npos) << screens;
	EXPECT_NE(screens.find("differ: byte 100501"), std::string::npos) << screens;

	// A burn that fails (onto the pressed demo disc) is not read back.
	unlink((kDemo + "/var/flip_at").c_str());
	screens = burn("DOWN", "demo-disc");
	EXPECT_NE(screens.find(":-( media is not recognized as recordable DVD"), std::string::npos) << screens;
	EXPECT_EQ(screens.find("Reading the disc back"), std::string::npos) << screens;
	EXPECT_EQ(screens.find("Verified"), std::string::npos) << screens;
}

} // namespace

namespace
{
// Where each of `texts` stands in the journal, each looked for after the
// one before (-1 for one not found there).
std::vector<int> inOrder(const std::string &journal, const std::vector<std::string> &texts)
{
	std::vector<int> at;
	size_t from = 0;
	for (const std::string &t : texts)
	{
		size_t i = journal.find(t, from);
		at.push_back(i == std::string::npos ? -1 : (int)i);
		if (i != std::string::npos)
			from = i + t.size();
	}
	return at;
}
}

// OK on a title: the player draws the fixture's test picture into the
// frame buffer, a snapshot a second later shows it, and EXIT from the key
// script stops the player and brings the list back, the devices handed
// back in their order.
TEST_F(DemoSession, PlaysTheFilmIntoTheFrameBufferAndExitBringsTheListBack)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "stbhost writes no pictures in this build";
#endif
	struct Case
	{
		std::vector<std::string> row;
		std::string title;
	} cases[] = {{{"DOWN"}, "/hdd/dvd/Tiny_Image.iso"}, {{"DOWN", "DOWN"}, "/hdd/dvd/Tiny_Movie"}};
	for (const Case &c : cases)
	{
		unlink("/tmp/film.png");
		writeFile(kDemo + "/var/log/journal", "");
		std::vector<std::string> keys = c.row;
		// Typed text is no key of the remote: it never reaches the player.
		keys.insert(keys.end(), {"OK", kFilmStarts, "snapshot film.png", "text \"x\"", "EXIT", "wait \"Movie List of\" 3"});
		std::string screens = session(inMovora(keys));
		std::vector<uint32_t> pixels;
		ASSERT_TRUE(readPicturePng("/tmp/film.png", pixels)) << c.title << "\n" << screens;
		expectTestPicture(pixels);
		std::string journal = demoJournal();
		std::vector<int> at = inOrder(journal, {"lock fb", "lock rc", "player vobplay " + c.title,
		                                        "key EXIT to the player", "player vobplay ended 0", "unlock fb",
		                                        "unlock rc"});
		for (size_t i = 0; i < at.size(); ++i)
			EXPECT_GE(at[i], 0) << c.title << ": step " << i << "\n" << journal;
		EXPECT_EQ(journal.find("key dropped"), std::string::npos) << "the script's EXIT went to the player";
		EXPECT_EQ(journal.find("key x to the player"), std::string::npos) << journal;
	}
}

TEST_F(DemoSession, PlaysAnImageFromTheFileBrowserThroughDiscwatch)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "stbhost writes no pictures in this build";
#endif
	std::string screens = session({"wait \"Plugins\"", "DOWN", "OK", "wait \"[dvd_tools]\"", "OK",
	                               "wait \"Tiny_Image.iso\"", "DOWN", "DOWN", "OK", kFilmStarts, "snapshot film.png",
	                               "EXIT", "wait \"Tiny_Image.iso\" 3", "EXIT", "wait \"Plugins\"", "EXIT"});
	std::vector<uint32_t> pixels;
	ASSERT_TRUE(readPicturePng("/tmp/film.png", pixels)) << screens;
	expectTestPicture(pixels);
	std::string journal = demoJournal();
	for (int at : inOrder(journal, {"lock rc", "lock fb", "player vobplay.sh /hdd/dvd/Tiny_Image.iso",
	                                "key EXIT to the player", "player vobplay ended 0", "unlock fb", "unlock rc"}))
		EXPECT_GE(at, 0) << journal;
}

TEST_F(DemoSession, AnUnreadableTitleShowsWhyAndTheListComesBackByItself)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "stbhost writes no pictures in this build";
#endif
	writeFile(kDemo + "/hdd/dvd/Broken/VIDEO_TS/VIDEO_TS.IFO", "this is no DVD");
	// Rows: the drive, Broken, Tiny_Image.iso, Tiny_Movie.
	std::string screens = session(inMovora({"DOWN", "OK", kFilmStarts, "snapshot broken.png",
	                                        "wait \"Movie List of\" 10"}));
	std::vector<uint32_t> pixels;
	ASSERT_TRUE(readPicturePng("/tmp/broken.png", pixels)) << screens;
	EXPECT_TRUE(hasMessage(pixels));
	std::string journal = demoJournal();
	EXPECT_NE(journal.find("player vobplay ended 1"), std::string::npos) << journal;
}

namespace
{
// The menu disc (fixtures/make_menu_dvd.sh): the menu's green, and a point
// on the highlight frame of each button, "Play" above "Notice".
const uint32_t kMenuGreen = 0x204020;
const int kPlayFrame[2] = {196, 280}, kNoticeFrame[2] = {196, 400};

bool near(uint32_t a, uint32_t b)
{
	for (int shift = 0; shift <= 16; shift += 8)
		if (abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > 24)
			return false;
	return true;
}

uint32_t at(const std::vector<uint32_t> &pixels, const int p[2])
{
	return pixels[(size_t)p[1] * 720 + p[0]];
}

// The keys that play the menu disc from its row: the notice, a snapshot of
// the menu, DOWN and another, UP and OK on "Play", a snapshot of the
// feature, EXIT.
std::vector<std::string> menuDiscKeys(std::vector<std::string> row)
{
	// The menu is an endless still after a 3 s notice, and the feature lasts
	// 6 s: the sleeps leave a busy machine's player seconds to start.
	row.insert(row.end(), {"OK", "sleep 6.5", "snapshot menu.png", "DOWN", "sleep 0.5", "snapshot down.png", "UP",
	                       "sleep 0.3", "OK", "sleep 2.5", "snapshot feature.png", "EXIT", "wait \"Movie List of\" 3"});
	return row;
}

// What the snapshots of menuDiscKeys must show.
void expectMenuDiscPictures(const std::string &what)
{
	std::vector<uint32_t> menu, down, feature;
	ASSERT_TRUE(readPicturePng("/tmp/menu.png", menu)) << what;
	ASSERT_TRUE(readPicturePng("/tmp/down.png", down)) << what;
	ASSERT_TRUE(readPicturePng("/tmp/feature.png", feature)) << what;
	const int corner[2] = {40, 40}, middle[2] = {360, 288};
	EXPECT_TRUE(near(at(menu, corner), kMenuGreen)) << what << ": after the notice, the menu";
	EXPECT_FALSE(near(at(menu, kPlayFrame), kMenuGreen)) << what << ": the highlight is over the first button";
	EXPECT_TRUE(near(at(menu, kNoticeFrame), kMenuGreen)) << what;
	EXPECT_TRUE(near(at(down, kPlayFrame), kMenuGreen)) << what << ": DOWN moves it";
	EXPECT_FALSE(near(at(down, kNoticeFrame), kMenuGreen)) << what;
	EXPECT_TRUE(near(at(feature, corner), 0)) << what << ": the 16:9 feature, letterboxed";
	EXPECT_FALSE(near(at(feature, middle), kMenuGreen)) << what;
}
}

TEST_F(DemoSession, OkOnAFilmLeadsThroughItsNoticeAndMenuToTheFeature)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "stbhost writes no pictures in this build";
#endif
	// Rows: the drive, Tiny_Image.iso, Tiny_Movie, Travel_Film.iso.
	session(inMovora(menuDiscKeys({"DOWN", "DOWN", "DOWN"})));
	expectMenuDiscPictures("the image");
	std::string journal = demoJournal();
	for (int step : inOrder(journal, {"player vobplay /hdd/dvd/Travel_Film.iso", "key DOWN to the player",
	                                  "key OK to the player", "key EXIT to the player", "player vobplay ended 0"}))
		EXPECT_GE(step, 0) << journal;
}

TEST_F(DemoSession, TheMenuDiscPlaysTheSameFromAFolderAndFromTheDrive)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "stbhost writes no pictures in this build";
#endif
	// The folder: rows the drive, Tiny_Image.iso, Tiny_Movie, Travel_Disc.
	ASSERT_EQ(system(("cp -r " SOURCE_DIR "/fixtures/menu_dvd " + kDemo + "/hdd/dvd/Travel_Disc").c_str()), 0);
	session(inMovora(menuDiscKeys({"DOWN", "DOWN", "DOWN"})));
	expectMenuDiscPictures("the folder");
	EXPECT_NE(demoJournal().find("player vobplay /hdd/dvd/Travel_Disc"), std::string::npos) << demoJournal();

	// The drive holds the film's image.
	std::string shelf = kDemo + "/cdroms/shelf/";
	ASSERT_EQ(system(("cp " + kDemo + "/hdd/dvd/Travel_Film.iso " + shelf + "travel.iso").c_str()), 0);
	writeFile(shelf + "travel.disc", "kind=DVD-ROM\nstate=complete\n");
	for (const char *f : {"/tmp/menu.png", "/tmp/down.png", "/tmp/feature.png"})
		unlink(f);
	session(inMovora(menuDiscKeys({})), "--disc travel");
	expectMenuDiscPictures("the drive");
	EXPECT_NE(demoJournal().find("player vobplay /dev/cdroms/cdrom0"), std::string::npos) << demoJournal();
}

TEST_F(DemoSession, ADiscWhoseProgramLoopsReturnsOneWithItsMessageAndTheListComesBack)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "stbhost writes no pictures in this build";
#endif
	ASSERT_EQ(system(("cp -r " SOURCE_DIR "/fixtures/loop_dvd " + kDemo + "/hdd/dvd/Loop_Disc").c_str()), 0);
	// Rows: the drive, Loop_Disc, ...; no EXIT: the list comes back by itself.
	// The message comes once the loop has burnt a second of a core, which
	// takes longer on a busy machine, and stays four seconds: a snapshot
	// every second for eight seconds falls into it.
	std::vector<std::string> keys = {"DOWN", "OK", "sleep 1.5"};
	for (int i = 1; i <= 8; ++i)
		keys.insert(keys.end(), {"snapshot loop" + std::to_string(i) + ".png", "sleep 1"});
	keys.push_back("wait \"Movie List of\" 15");
	std::string screens = session(inMovora(keys));
	bool told = false;
	for (int i = 1; i <= 8; ++i)
	{
		std::vector<uint32_t> pixels;
		std::string name = "/tmp/loop" + std::to_string(i) + ".png";
		told = told || (readPicturePng(name, pixels) && hasMessage(pixels));
	}
	EXPECT_TRUE(told) << "the viewer is told why\n" << screens;
	EXPECT_NE(demoJournal().find("player vobplay ended 1"), std::string::npos) << demoJournal();
}
