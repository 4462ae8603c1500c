// Playback: the hand-over to the player and back, and what reaches it.

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <decoder.h>
#include <devices.h>

#include "harness.h"
#include "movora_view.h"
#include "settings.h"
#include "space_replace.h"

namespace
{
class PlaybackTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		unsetenv("VOBPLAY_EXIT");
	}
	void TearDown() override
	{
		unsetenv("VOBPLAY_EXIT");
		BoxTest::TearDown();
	}

	// Plays the first row of the list through the keys and leaves.
	RunResult playFirstRow()
	{
		// Waiting for the list again proves the window came back after the player ended; EXIT then
		// leaves movora.
		return runMovora({"wait \"Movora 0.51\" 5", "OK", "wait \"Movie List of\" 5", "EXIT"});
	}

	// The journal lines of the hand-over, in order.
	std::vector<std::string> handOver()
	{
		std::vector<std::string> out;
		for (const std::string &line : journal())
			for (const char *prefix : {"decoder ", "lock ", "unlock ", "watchdog ", "volume ", "player vobplay",
			                           "hide \"Movora", "show \"Movora"})
				if (line.compare(0, strlen(prefix), prefix) == 0)
					out.push_back(line);
		return out;
	}

	// The last journal line that starts with `prefix`, or "".
	std::string playerLine(const std::string &prefix)
	{
		// The last match wins, so in tests that play several times in a loop each check sees the
		// latest run.
		std::string found;
		for (const std::string &line : journal())
			if (line.compare(0, prefix.size(), prefix) == 0)
				found = line;
		return found;
	}
};

TEST_F(PlaybackTest, HandsEverythingOverAndBackInOrder)
{
	installStandin("vobplay", "/var/dvd/vobplay");
	makeDvdFolder("/hdd/dvd/Film");
	eAVSwitch::getInstance()->volume = 23;
	decoderParameters pattern;
	// A distinct byte pattern in current and 0xEE in parms: afterwards both equal the pattern, so
	// the decoder settings were saved before the player and written back after it.
	for (size_t i = 0; i < sizeof pattern.data; ++i)
		pattern.data[i] = (unsigned char)(i * 7 + 3);
	Decoder::current = pattern;
	memset(&Decoder::parms, 0xEE, sizeof Decoder::parms);

	RunResult run = playFirstRow();
	EXPECT_EQ(run.result, 0);
	EXPECT_FALSE(run.scriptFailed);
	// Decoder flush and lock, the fb and rc locks and the watchdog stop all come before the
	// player. Afterwards they are undone, volume is set back to 23, and decoder set comes last,
	// before the window shows again.
	EXPECT_EQ(handOver(), (std::vector<std::string>{
		"show \"Movora 0.51\"",
		"hide \"Movora 0.51\"",
		"decoder flush",
		"decoder locked=1",
		"lock fb",
		"lock rc",
		"watchdog stop",
		"player vobplay [/hdd/dvd/Film]",
		"watchdog start",
		"unlock fb",
		"unlock rc",
		"volume set 23",
		"decoder locked=0",
		"decoder set",
		"show \"Movora 0.51\"",
		"hide \"Movora 0.51\"",
	}));
	EXPECT_EQ(memcmp(&Decoder::current, &pattern, sizeof pattern), 0);
	EXPECT_EQ(memcmp(&Decoder::parms, &pattern, sizeof pattern), 0);
	EXPECT_EQ(eAVSwitch::getInstance()->getVolume(), 23);
	EXPECT_EQ(Decoder::locked, 0);
	EXPECT_FALSE(fbClass::getInstance()->islocked());
	EXPECT_FALSE(eRCInput::getInstance()->islocked());
	EXPECT_EQ(playerLine("player cwd="), "player cwd=/var/dvd LD_LIBRARY_PATH=/var/dvd DVDCSS_CACHE=/tmp/dvdcss");
	EXPECT_EQ(cur_sel, "/hdd/dvd/Film");
	EXPECT_NE(journalIndex("debug [movora] selected : /hdd/dvd/Film "), -1);
}

TEST_F(PlaybackTest, CacheFolderIsGoneWhateverThePlayerDid)
{
	const struct { const char *name; bool installed; const char *exitCode; } table[] = {
		{"succeeded", true, "0"}, {"failed", true, "3"}, {"missing", false, "0"},
	};
	makeDvdFolder("/hdd/dvd/Film");
	for (const auto &row : table)
	{
		// In the missing row the player is unlinked and not reinstalled, yet the cache goes,
		// decoder set is journaled and input is unlocked all the same.
		unlink("/var/dvd/vobplay");
		if (row.installed)
			installStandin("vobplay", "/var/dvd/vobplay");
		setenv("VOBPLAY_EXIT", row.exitCode, 1);
		// A stale file in the cache proves the folder is removed, not just left empty.
		writeFile("/tmp/dvdcss/stale", "x");
		// Searches start here so only this row's run is seen.
		const int from = (int)journal().size();
		RunResult run = playFirstRow();
		EXPECT_EQ(run.result, 0) << row.name;
		EXPECT_FALSE(exists("/tmp/dvdcss")) << row.name;
		EXPECT_EQ(journalIndex("player vobplay", from) != -1, row.installed) << row.name;
		EXPECT_NE(journalIndex("decoder set", from), -1) << row.name;
		EXPECT_FALSE(eRCInput::getInstance()->islocked()) << row.name;
		EXPECT_FALSE(fbClass::getInstance()->islocked()) << row.name;
	}
}

TEST_F(PlaybackTest, TargetsReachThePlayerAsOneArgument)
{
	installStandin("vobplay", "/var/dvd/vobplay");
	// Names full of shell metacharacters: the player must receive the path byte for byte as its
	// only argument (argc=1).
	const struct { const char *folder, *name; bool dvd; } table[] = {
		{"/hdd/one", "My Movie (II): the return", true},
		{"/hdd/two", "it's \"$HOME\" & `x`; *.iso", false},
		{"/hdd/three", "tab\there ~ #1 {a,b} [c] <d> |e| !f \\g.iso", false},
	};
	for (const auto &row : table)
	{
		const std::string path = std::string(row.folder) + "/" + row.name;
		if (row.dvd)
			makeDvdFolder(path);
		else
			writeFile(path, "image");
		// Pointing moviepath at a folder holding just this entry makes it the first row.
		storeText("/movora/settings/moviepath", row.folder);
		playFirstRow();
		EXPECT_EQ(playerLine("player vobplay"), "player vobplay [" + path + "]") << row.name;
		EXPECT_EQ(playerLine("player path="), "player path=/var/dvd/vobplay argc=1") << row.name;
	}
}

TEST_F(PlaybackTest, DriveRowPassesTheDeviceNode)
{
	installStandin("vobplay", "/var/dvd/vobplay");
	// With the drive node present, the drive row is first, so OK passes the device node rather
	// than the folder.
	writeFile(kDrive, "");
	makeDvdFolder("/hdd/dvd/Film");
	playFirstRow();
	EXPECT_EQ(playerLine("player vobplay"), "player vobplay [/dev/cdroms/cdrom0]");
}

TEST_F(PlaybackTest, PlayerFolderWithBlanksIsUsedInAllThreePlaces)
{
	makeDirs("/var/dvd/my player");
	installStandin("vobplay", "/var/dvd/my player/vobplay");
	storeText("/movora/bin/vobplaypath", "/var/dvd/my player");
	makeDvdFolder("/hdd/dvd/Film");
	playFirstRow();
	EXPECT_EQ(playerLine("player path="), "player path=/var/dvd/my player/vobplay argc=1");
	EXPECT_EQ(playerLine("player cwd="),
	          "player cwd=/var/dvd/my player LD_LIBRARY_PATH=/var/dvd/my player DVDCSS_CACHE=/tmp/dvdcss");
}

TEST_F(PlaybackTest, EmptyPlayerFolderRunsThePlayerFromTheRoot)
{
	eSystemInfo::getInstance()->setHwType(1);
	// With an empty player folder, the player is run as /vobplay, from wherever a bare cd goes,
	// and LD_LIBRARY_PATH is left empty.
	vply_path = "";
	installStandin("vobplay", "/vobplay");
	makeDirs("/tmp/home");
	const char *home = getenv("HOME");
	const std::string savedHome = home ? home : "";
	setenv("HOME", "/tmp/home", 1);  // where a bare cd goes
	makeDvdFolder("/hdd/dvd/Film");
	playFirstRow();
	// HOME is restored right after the run, before any check.
	if (home)
		setenv("HOME", savedHome.c_str(), 1);
	else
		unsetenv("HOME");
	unlink("/vobplay");
	EXPECT_EQ(playerLine("player path="), "player path=/vobplay argc=1");
	EXPECT_EQ(playerLine("player cwd="), "player cwd=/tmp/home LD_LIBRARY_PATH= DVDCSS_CACHE=/tmp/dvdcss");
}

// The file browser's disc handler starts the player through its wrapper,
// movora through its own line; the player must find the same folder,
// libraries and key cache either way, whatever the host's environment holds.
TEST_F(PlaybackTest, WrapperStartsThePlayerAsMovoraDoes)
{
	struct Saved
	{
		const char *name;
		bool set;
		std::string value;
	};
	std::vector<Saved> saved;
	// Each variable's presence and value are saved so they can be restored or unset at the end.
	for (const char *name : {"LD_LIBRARY_PATH", "DVDCSS_CACHE"})
	{
		const char *value = getenv(name);
		saved.push_back({name, value != nullptr, value ? value : ""});
	}
	// Host values that differ from the expected ones show that neither way of starting the player
	// passes them through.
	setenv("LD_LIBRARY_PATH", "/elsewhere/lib", 1);
	setenv("DVDCSS_CACHE", "/tmp/elsewhere", 1);
	for (const char *folder : {"/var/dvd", "/var/dvd/my player"})
	{
		SCOPED_TRACE(folder);
		makeDirs(folder);
		installStandin("vobplay", std::string(folder) + "/vobplay");
		writeFile(std::string(folder) + "/vobplay.sh", readFile(SOURCE_DIR "/player/vobplay.sh"), 0755);
		storeText("/movora/bin/vobplaypath", folder);
		makeDvdFolder("/hdd/dvd/Film");
		playFirstRow();
		const std::string byMovora = playerLine("player cwd=");
		EXPECT_FALSE(exists("/tmp/dvdcss"));

		int status = -1;
		// Quoted, because the second folder has a blank in it.
		outputOf("'" + std::string(folder) + "/vobplay.sh' /hdd/dvd/Film", &status);
		EXPECT_EQ(status, 0);
		EXPECT_EQ(playerLine("player vobplay"), "player vobplay [/hdd/dvd/Film]");
		EXPECT_EQ(playerLine("player path="), "player path=" + std::string(folder) + "/vobplay argc=1");
		EXPECT_EQ(playerLine("player cwd="), byMovora);
		EXPECT_EQ(byMovora, "player cwd=" + std::string(folder) + " LD_LIBRARY_PATH=" + folder + " DVDCSS_CACHE=/tmp/dvdcss");
		EXPECT_FALSE(exists("/tmp/dvdcss"));
	}
	for (const Saved &s : saved)
	{
		if (s.set)
			setenv(s.name, s.value.c_str(), 1);
		else
			unsetenv(s.name);
	}
}

TEST_F(PlaybackTest, WindowComesBackWithTheFocusOnTheList)
{
	installStandin("vobplay", "/var/dvd/vobplay");
	makeDvdFolder("/hdd/dvd/Film");
	movora_View view;
	view.show();
	// Children 0 and 1 are the title and the list, so index 2 is the first button.
	view.setFocus(view.getChildren()[2]);  // a button
	ASSERT_NE(view.getFocus(), view.list());
	// Called directly, so the focus checked afterwards comes from play itself and not from a key.
	view.play(view.list()->getCurrent());
	EXPECT_TRUE(view.isShown());
	EXPECT_EQ(view.getFocus(), view.list());
	EXPECT_NE(journalIndex("player vobplay [/hdd/dvd/Film]"), -1);
	view.hide();
}

TEST_F(PlaybackTest, NoRowDoesNothing)
{
	makeDirs("/hdd/dvd");
	movora_View view;
	view.show();
	cur_sel = "unchanged";
	// A null row changes nothing: the selection stays, the decoder is not flushed and the window
	// is not hidden.
	view.play(nullptr);
	EXPECT_EQ(cur_sel, "unchanged");
	EXPECT_TRUE(view.isShown());
	EXPECT_EQ(journalIndex("decoder flush"), -1);
	EXPECT_EQ(journalIndex("hide \"Movora 0.51\""), -1);
	view.hide();
}

TEST_F(PlaybackTest, LongTargetsAreNotCut)
{
	installStandin("vobplay", "/var/dvd/vobplay");
	std::string path = "/hdd/dvd";
	// Six parts of 1 + 120 + 4 characters plus /hdd/dvd come to a path of 758 characters, with
	// blanks and parentheses in it.
	for (int i = 0; i < 6; ++i)
		path += "/" + std::string(120, 'a' + i) + " (x)";
	makeDvdFolder(path);
	const int result = runDVD("/var/dvd", space_replace(path).c_str());
	EXPECT_EQ(result, 0);
	EXPECT_EQ(playerLine("player vobplay"), "player vobplay [" + path + "]");
}
}
