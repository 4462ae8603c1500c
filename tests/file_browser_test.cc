// The host program's file browser with discwatch loaded at start-up: it
// lists a folder of the box and plays its entries through the wrapper.

#include <sys/wait.h>

#include <string>
#include <vector>

#include "harness.h"

namespace
{
class FileBrowserTest : public BoxTest
{
protected:
	// The host program makes a box of its own; this folder holds its /hdd
	// and /var, and its journal goes to its /var.
	const std::string hostBox = "/var/tmp/hostbox";

	void SetUp() override
	{
		BoxTest::SetUp();
		installStandin("vobplay.sh", hostBox + "/var/dvd/vobplay.sh");
	}

	// Runs the host program on the key script; returns its exit code.
	int run(const std::vector<std::string> &keys, std::string &screens)
	{
		std::string script;
		for (const std::string &key : keys)
			script += key + "\n";
		writeFile("/tmp/keys", script);
		std::string command = "STBHOST_JOURNAL=/var/journal " + std::string(STBHOST_PROGRAM) + " --box " +
			hostBox + " --keys /tmp/keys --screens /tmp/screens";
		int status = system(command.c_str());
		screens = readFile("/tmp/screens");
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	std::vector<std::string> hostJournal()
	{
		std::vector<std::string> lines;
		std::string text = readFile(hostBox + "/var/journal");
		for (size_t at = 0, end; at < text.size(); at = end + 1)
		{
			end = text.find('\n', at);
			if (end == std::string::npos)
				end = text.size();
			lines.push_back(text.substr(at, end - at));
		}
		return lines;
	}

	int indexOf(const std::vector<std::string> &lines, const std::string &text, int from = 0)
	{
		for (int i = from; i >= 0 && i < (int)lines.size(); i++)
			if (lines[i].find(text) != std::string::npos)
				return i;
		return -1;
	}

};

TEST_F(FileBrowserTest, ListsAnImageAndADvdFolderAndPlaysEach)
{
	makeIsoImage(hostBox + "/hdd/film.iso", "FILM");
	makeDvdFolder(hostBox + "/hdd/Movie");
	writeFile(hostBox + "/hdd/notes.txt", "not a disc");
	std::string screens;
	int code = run({
		"wait \"Plugins\"", "DOWN", "OK",
		// Folders first, then the entries the handlers added.
		"wait \"film.iso\"", "DOWN", "OK",
		"wait \"File browser\"", "UP", "OK",
		"wait \"[VIDEO_TS]\"", "OK",
		"wait \"Play dvd\"", "OK",
		"wait \"Play dvd\"", "EXIT",
		"wait \"Plugins\"", "EXIT",
	}, screens);
	EXPECT_EQ(code, 0) << screens;
	EXPECT_NE(screens.find("[Movie]"), std::string::npos) << screens;
	EXPECT_EQ(screens.find("notes.txt"), std::string::npos) << screens;

	std::vector<std::string> journal = hostJournal();
	EXPECT_EQ(linesStarting(journal, {"player "}), (std::vector<std::string>{
		"player vobplay.sh /hdd/film.iso",
		"player vobplay.sh /hdd/Movie/VIDEO_TS/",
	}));
	EXPECT_EQ(linesStarting(journal, {"service play"}), (std::vector<std::string>{
		"service play /hdd/film.iso",
		"service play /hdd/Movie/VIDEO_TS/VIDEO_TS.IFO",
	}));
	// The browser steps aside while the player runs and comes back after.
	int played = indexOf(journal, "player vobplay.sh /hdd/film.iso");
	int hidden = indexOf(journal, "hide \"File browser\"");
	EXPECT_GE(hidden, 0);
	EXPECT_LT(hidden, played);
	EXPECT_GT(indexOf(journal, "show \"File browser\"", played), played);
	// No end-of-disc window follows playback.
	EXPECT_EQ(indexOf(journal, "show \"End of dvd\""), -1);
}
}
