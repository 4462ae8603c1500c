// Burning the selected title with growisofs.

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "harness.h"
#include "plugin.h"
#include "settings.h"
#include "space_replace.h"

namespace
{

// Default tools folder; installTools fills it, and each expected growisofs line in
// FollowsTheCommandTable begins with this path.
const char *kTools = "/hdd/dvd_tools/bin";
// Script the burn writes and runs; every test expects it to be gone by the end of the run.
const char *kScript = "/var/tmp/.burn_iso.sh";
// Since the script is removed by the end of the run, the growisofs wrapper copies it here first so
// its text can still be checked.
const char *kCaptured = "/tmp/burn_script.txt";

// Tests take the journal's size before each run and search only from there, so entries from an
// earlier loop case cannot satisfy a later one.
class BurnTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		// An empty file at kDrive makes the drive check pass by default; tests that want no drive
		// unlink it.
		writeFile(kDrive, "");
	}

	// The recording stand-ins; the growisofs in the tools folder also keeps
	// a copy of the script that runs it.
	void installTools(bool mkisofs = true, bool growisofs = true)
	{
		makeDirs(kTools);
		if (mkisofs)
			installStandin("mkisofs", std::string(kTools) + "/mkisofs");
		if (growisofs)
		{
			// The recording growisofs goes under rec, and the tools folder gets a 0755 shell
			// wrapper. The wrapper copies the running script to kCaptured, then execs the
			// recording one with the same arguments. This lets one run check both the script text
			// and the argument list.
			installStandin("growisofs", "/hdd/dvd_tools/rec/growisofs");
			writeFile(std::string(kTools) + "/growisofs",
			          "#!/bin/sh\ncat " + std::string(kScript) + " > " + kCaptured +
			              "\nexec /hdd/dvd_tools/rec/growisofs \"$@\"\n",
			          0755);
		}
	}

	// The drive row comes first; DOWN goes past the separator to the title.
	RunResult burnFirstTitle()
	{
		// YELLOW starts the burn, and the wait allows 10 for the finished text. The two EXITs
		// close the result window and then the main window.
		return runMovora({"DOWN", "YELLOW", "wait \"Application finished!\" 10", "EXIT", "EXIT"});
	}
};

TEST_F(BurnTest, FollowsTheCommandTable)
{
	// args is the argument list as the recording growisofs journals it, joined with '|', so one
	// argument holding blanks is told apart from several.
	struct Case { const char *title; bool image; const char *speed; std::string line, args; };
	// The two blanks after growisofs are part of the expected script text.
	const std::string g = "/hdd/dvd_tools/bin/growisofs  -use-the-force-luke=tty -Z /dev/cdroms/cdrom0";
	// Speed "0" adds no -speed option but leaves a trailing blank. An image is written as
	// device=path; a folder gets -dvd-video -udf -V with its name. In the escaped cases the script
	// line backslashes blanks, parentheses and the colon, while the journaled argument holds the
	// raw name.
	const std::vector<Case> cases = {
		{"FILM.ISO", true, "0", g + "=/hdd/dvd/FILM.ISO ",
		 "growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0=/hdd/dvd/FILM.ISO"},
		{"FILM.ISO", true, "12", g + "=/hdd/dvd/FILM.ISO -speed=12",
		 "growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0=/hdd/dvd/FILM.ISO|-speed=12"},
		// A folder is labelled with its name (escaped like every value).
		{"MYMOVIE", false, "0", g + " -dvd-video -udf -V MYMOVIE /hdd/dvd/MYMOVIE ",
		 "growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0|-dvd-video|-udf|-V|MYMOVIE|/hdd/dvd/MYMOVIE"},
		{"MYMOVIE", false, "8", g + " -dvd-video -udf -V MYMOVIE /hdd/dvd/MYMOVIE -speed=8",
		 "growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0|-dvd-video|-udf|-V|MYMOVIE|/hdd/dvd/MYMOVIE|-speed=8"},
		{"My Movie (II)", false, "0", g + " -dvd-video -udf -V My\\ Movie\\ \\(II\\) /hdd/dvd/My\\ Movie\\ \\(II\\) ",
		 "growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0|-dvd-video|-udf|-V|My Movie (II)|/hdd/dvd/My Movie (II)"},
		{"a:b c.iso", true, "4", g + "=/hdd/dvd/a\\:b\\ c.iso -speed=4",
		 "growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0=/hdd/dvd/a:b c.iso|-speed=4"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.title) + " speed " + c.speed);
		// Clearing the titles and the old capture makes each case's title the only one, and keeps
		// a previous case's capture from passing.
		system("rm -rf /hdd/dvd/* /tmp/burn_script.txt");
		installTools();
		std::string path = std::string("/hdd/dvd/") + c.title;
		if (c.image)
			writeFile(path, "image");
		else
			makeDvdFolder(path);
		storeText("/movora/settings/speed", c.speed);
		int from = (int)journal().size();

		RunResult run = burnFirstTitle();
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);

		// The command is the script's second line; the verification follows it.
		const std::string script = readFile(kCaptured);
		// Searching from offset 10 skips "#!/bin/sh\n", which is exactly 10 characters, so the
		// substring ends at the second line's newline.
		EXPECT_EQ(script.substr(0, script.find('\n', 10) + 1), "#!/bin/sh\n" + c.line + "\n");
		// Starting rfind at size-2 skips the final newline, so the match is the newline before the
		// last line, which must be exactly "exit 0".
		EXPECT_EQ(script.substr(script.rfind('\n', script.size() - 2) + 1), "exit 0\n");
		EXPECT_EQ(shellcheckFindings(script), "");
		EXPECT_GE(journalIndex(c.args, from), from);
		// The selection is kept with blanks replaced by space_replace, and the debug line reports
		// type 1 for an image, 0 for a folder.
		EXPECT_EQ(cur_sel, space_replace(path));
		EXPECT_GE(journalIndex("debug [Calcina] selected : " + space_replace(path) + " - type : " + (c.image ? "1" : "0"), from), from);
		EXPECT_FALSE(exists(kScript));
	}
}

TEST_F(BurnTest, MissingToolsAreNamedInTheirOrder)
{
	struct Case { bool mkisofs, growisofs; const char *missing; };
	// With both tools missing only mkisofs is named, so mkisofs is checked first.
	const std::vector<Case> cases = {{false, true, "mkisofs"}, {true, false, "growisofs"}, {false, false, "mkisofs"}};
	makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.missing);
		system("rm -rf /hdd/dvd_tools");
		installTools(c.mkisofs, c.growisofs);
		int from = (int)journal().size();
		RunResult run = runMovora({"DOWN", "YELLOW", "wait \"Needed binary:\" 10", "OK", "EXIT"});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);

		const std::string box = std::string("messagebox \"Missing Binary...\" \"Needed binary:  ") + c.missing +
		                        " was not found in /hdd/dvd_tools/bin !!!!\" flags=0x1";
		int shown = journalIndex(box, from);
		EXPECT_GE(shown, from);
		// No second messagebox after the first, so exactly one tool is named per run.
		EXPECT_EQ(journalIndex("messagebox", shown + 1), -1);
		// No child process starts when a tool is missing.
		EXPECT_EQ(journalIndex("child start", from), -1);
	}
}

TEST_F(BurnTest, TheDriveRowIsRefused)
{
	installTools();
	makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
	// The second device name has blanks and parentheses, to check that it appears unescaped in the
	// message.
	for (const char *device : {kDrive, "/dev/cdroms/my drive (1)"})
	{
		SCOPED_TRACE(device);
		writeFile(device, "");
		storeText("/movora/dvd/device", device);
		int from = (int)journal().size();
		// No DOWN here, so YELLOW acts on the first row, the drive row.
		RunResult run = runMovora({"YELLOW", "wait \"Cannot burn from\" 10", "OK", "EXIT"});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_GE(journalIndex(std::string("messagebox \"Burn DVD copy error...\" \"Sorry! Cannot burn from ") + device +
		                           " directly to dvd!!",
		                       from),
		          from);
		EXPECT_EQ(journalIndex("child start", from), -1);
		EXPECT_EQ(journalIndex("growisofs ", from), -1);
		EXPECT_FALSE(exists(kScript));
	}
}

// An older script at the path never outlives a burn that was refused.
TEST_F(BurnTest, EachRefusedBurnRemovesAStaleScript)
{
	// Each case has a preparation that makes the burn refused and the keys that reach that
	// refusal's message.
	struct Case { const char *name; std::function<void()> prepare; std::vector<std::string> keys; };
	const std::vector<Case> cases = {
		{"the drive row", [] {}, {"YELLOW", "wait \"Cannot burn from\" 10", "OK", "EXIT"}},
		{"no drive", [] { unlink(kDrive); }, {"YELLOW", "wait \"No DVD/CD drive found\" 10", "OK", "EXIT"}},
		{"a missing tool", [] { unlink("/hdd/dvd_tools/bin/growisofs"); },
		 {"DOWN", "YELLOW", "wait \"Needed binary:\" 10", "OK", "EXIT"}},
	};
	makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Recreated each round because the "no drive" case unlinks it.
		writeFile(kDrive, "");
		// Restores growisofs after the "a missing tool" case removed it.
		installTools();
		c.prepare();
		// An executable stale script that would leave /hdd/stale_ran if it ran; the checks below
		// require that it neither survived nor ran.
		writeFile(kScript, "#!/bin/sh\ntouch /hdd/stale_ran\n", 0755);
		const int from = (int)journal().size();
		RunResult run = runMovora(c.keys);
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_EQ(journalIndex("child start", from), -1);
		EXPECT_FALSE(exists(kScript));
		EXPECT_FALSE(exists("/hdd/stale_ran"));
	}
}

TEST_F(BurnTest, WithoutADriveNothingIsBurned)
{
	installTools();
	unlink(kDrive);
	makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
	// No DOWN is pressed. With the drive file absent, the test expects the image to be the
	// selection anyway.
	RunResult run = runMovora({"YELLOW", "wait \"No DVD/CD drive found\" 10", "OK", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_GE(journalIndex("messagebox \"No DVD/CD Drive found...\" \"No DVD/CD drive found in /dev/cdroms/cdrom0 !!!!\" flags=0x1"), 0);
	EXPECT_EQ(journalIndex("child start"), -1);
	EXPECT_EQ(cur_sel, "/hdd/dvd/FILM.ISO");
}

} // namespace

namespace
{

TEST_F(BurnTest, SettingsWithBlanksReachGrowisofsAsOneWord)
{
	// Both the tools folder and the device have blanks, and both are read from the store rather
	// than defaults.
	const std::string tools = "/hdd/my tools";
	makeDirs(tools);
	installStandin("mkisofs", tools + "/mkisofs");
	installStandin("growisofs", tools + "/growisofs");
	writeFile("/dev/cdroms/my drive", "");
	storeText("/movora/bin/burnpath", tools);
	storeText("/movora/dvd/device", "/dev/cdroms/my drive");
	storeText("/movora/settings/speed", "8");
	makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
	RunResult run = burnFirstTitle();
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	// The device path with its blank stays inside one argument, joined to the image path by '='.
	EXPECT_GE(journalIndex("growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/my drive=/hdd/dvd/FILM.ISO|-speed=8"), 0);
}

} // namespace

namespace
{

// growisofs prints a progress line every few seconds: each reaches the
// console while the burn still runs, not in one block at its end.
TEST_F(BurnTest, ProgressLinesReachTheConsoleAsTheyCome)
{
	// No installTools: growisofs here is a script that prints two progress lines three seconds
	// apart and exits 0.
	makeDirs(kTools);
	installStandin("mkisofs", std::string(kTools) + "/mkisofs");
	writeFile(std::string(kTools) + "/growisofs",
	          "#!/bin/sh\necho ' 10.0% done, estimate finish'\nsleep 3\necho ' 60.0% done, estimate finish'\nexit 0\n",
	          0755);
	makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
	// The first wait allows only 5 for the first progress line, so it must appear before growisofs
	// finishes.
	RunResult run = runMovora({"DOWN", "YELLOW", "wait \"10.0% done\" 5", "wait \"Application finished!\" 10", "EXIT",
	                           "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	// Step 2 must be that wait for screens[2] to be the screen seen when it matched.
	ASSERT_EQ(run.steps[2], "wait \"10.0% done\" 5");
	// At that moment neither the second progress line nor the finished text may be shown. This
	// proves the first line arrived while the burn still ran.
	EXPECT_EQ(run.screens[2].find("60.0% done"), std::string::npos) << run.screens[2];
	EXPECT_EQ(run.screens[2].find("Application finished!"), std::string::npos) << run.screens[2];
	EXPECT_NE(run.screens[3].find("60.0% done"), std::string::npos) << run.screens[3];
}

// A folder's read-back unmounts the disc as it ends, so the disc can be
// ejected while the window still shows the result; an image burn leaves
// alone a mount the viewer made (growisofs unmounts the disc it writes).
TEST_F(BurnTest, TheReadBackUnmountsAndAViewersMountStays)
{
	// The disc image below needs genisoimage, so the test is skipped without it.
	if (access("/usr/bin/genisoimage", X_OK) != 0)
		GTEST_SKIP() << "genisoimage is missing";
	installTools();
	ASSERT_EQ(system("mkdir -p /hdd/dvd && cp -r " SOURCE_DIR "/fixtures/tiny_dvd /hdd/dvd/MOVIE"), 0);
	// The disc already holds what the recording growisofs pretends to burn.
	ASSERT_EQ(system("genisoimage -quiet -dvd-video -o /dev/cdroms/cdrom0 /hdd/dvd/MOVIE"), 0);
	bool mountedAtEnd = true;
	std::string screen;
	// The run starts from plugin_exec, and the callback sees each step with its screen text.
	std::vector<std::string> errors = runKeyScript(
		{"DOWN", "YELLOW", "wait \"Application finished!\" 20", "EXIT", "EXIT"}, [] { plugin_exec(nullptr); },
		[&](const std::string &step, const std::string &text) {
			// rfind with position 0 is a prefix test. At the finished wait it records the mount
			// state and the screen.
			if (step.rfind("wait \"Application finished!\"", 0) == 0)
				mountedAtEnd = mountedOnDvd(), screen = text;
		});
	EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
	EXPECT_NE(screen.find("Verified: the disc matches MOVIE"), std::string::npos) << screen;
	// The folder burn's read-back must have unmounted the disc by the time the finished text
	// shows.
	EXPECT_FALSE(mountedAtEnd);

	// The viewer's mount on the mount point, then an image burn.
	system("rm -rf /hdd/dvd/MOVIE");
	makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
	makeDirs("/var/mnt/dvd");
	// A tmpfs at the mount point plays the viewer's mount; the marker file inside tells whether it
	// is still mounted afterwards.
	ASSERT_EQ(mount("none", "/var/mnt/dvd", "tmpfs", 0, 0), 0);
	writeFile("/var/mnt/dvd/viewers", "");
	RunResult run = burnFirstTitle();
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_GE(journalIndex("growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0=/hdd/dvd/FILM.ISO"), 0);
	// The marker still exists, so the image burn left the viewer's mount in place.
	EXPECT_TRUE(exists("/var/mnt/dvd/viewers"));
	// A lazy detach so the mount does not leak into later tests.
	umount2("/var/mnt/dvd", MNT_DETACH);
}

} // namespace
