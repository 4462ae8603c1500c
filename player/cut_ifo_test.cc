// Navigation files cut short, as a copy broken off or a bad burn leaves
// them: the player's check tells the viewer so, where libdvdread alone
// frees what it read twice and ends the player. And a title set whose
// film is an empty file is told, not a silent return to the menu.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "navigation_check.h"
#include "player_box.h"

namespace
{
const std::string kDisc = "/tmp/cut_ifo_disc";

// A fresh copy of the menu disc with each named file cut to `size` bytes.
void cutCopy(const std::vector<std::string> &files, long size)
{
	ASSERT_EQ(system(("rm -rf " + kDisc + " && cp -r " SOURCE_DIR "/fixtures/menu_dvd " + kDisc).c_str()), 0);
	for (const std::string &f : files)
		ASSERT_EQ(truncate((kDisc + "/VIDEO_TS/" + f).c_str(), size), 0) << f;
}

// checkNavigationData in a child, so that a crash inside the libraries is
// the test's finding and not its end: the child's wait status, and what
// the check said through a pipe ('1' and the reason, or '0').
int checkInChild(bool *playable, std::string *why)
{
	int fds[2];
	if (pipe(fds) != 0)
		return -1;
	pid_t pid = fork();
	if (pid == 0)
	{
		close(fds[0]);
		std::string reason;
		std::string said = checkNavigationData(kDisc, &reason) ? "1" : "0" + reason;
		(void)!write(fds[1], said.data(), said.size());
		_exit(0);
	}
	close(fds[1]);
	std::string said;
	char buffer[256];
	ssize_t n;
	while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
		said.append(buffer, (size_t)n);
	close(fds[0]);
	int status = -1;
	waitpid(pid, &status, 0);
	*playable = said == "1";
	*why = said.empty() ? "" : said.substr(1);
	return status;
}
}

TEST(CutIfo, ACutNavigationFileIsToldNotACrash)
{
	const struct
	{
		std::vector<std::string> files;
		long size;
		bool playable;
		const char *said;  // part of the reason, where it is refused
	} table[] = {
		// The disc's own IFO and its backup: inside the header, the header
		// alone, cut inside the tables, one byte short of the last sector.
		{{"VIDEO_TS.IFO", "VIDEO_TS.BUP"}, 1000, false, "cut short"},
		{{"VIDEO_TS.IFO", "VIDEO_TS.BUP"}, 2048, false, "cut short"},
		{{"VIDEO_TS.IFO", "VIDEO_TS.BUP"}, 4096, false, "cut short"},
		{{"VIDEO_TS.IFO", "VIDEO_TS.BUP"}, 12287, false, "cut short"},
		// A title set's.
		{{"VTS_02_0.IFO", "VTS_02_0.BUP"}, 4096, false, "cut short"},
		// The backup whole: libdvdread reads it in the IFO's place.
		{{"VIDEO_TS.IFO"}, 4096, true, ""},
		// The film of title set 1 an empty file.
		{{"VTS_01_1.VOB"}, 0, false, "title set 1 is an empty file"},
		// Nothing cut.
		{{}, 0, true, ""},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE((row.files.empty() ? std::string("whole") : row.files[0]) + " at " + std::to_string(row.size));
		cutCopy(row.files, row.size);
		bool playable = false;
		std::string why;
		int status = checkInChild(&playable, &why);
		ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the check ended with wait status " << status;
		EXPECT_EQ(playable, row.playable) << why;
		if (!row.playable)
		{
			EXPECT_NE(why.find("damaged"), std::string::npos) << why;
			EXPECT_NE(why.find(row.said), std::string::npos) << why;
		}
	}
	system(("rm -rf " + kDisc).c_str());
}

// The player program on a disc whose VIDEO_TS.IFO and backup are cut
// inside their tables: the viewer is told the disc cannot be played and
// why, and the player ends as for any disc it cannot play (it ended by a
// signal inside libdvdread: "The player stopped").
class CutIfoPlayer : public PlayerBox
{
};

TEST_F(CutIfoPlayer, TheViewerIsToldTheDiscIsDamaged)
{
	const std::string disc = "/hdd/cut_disc", log = "/tmp/vobplay.log";
	ASSERT_EQ(system(("cp -r " SOURCE_DIR "/fixtures/menu_dvd " + disc).c_str()), 0);
	for (const char *f : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"})
		ASSERT_EQ(truncate((disc + "/VIDEO_TS/" + f).c_str(), 2048), 0);
	writeFile(kJournalPath, "");
	startPlayer(disc, log);
	const std::string told = "player vobplay cannot play: its navigation data is damaged (a navigation file is cut short)";
	EXPECT_TRUE(waitFor([&] { return readFile(kJournalPath).find(told) != std::string::npos; }, 30))
		<< readFile(kJournalPath) << readFile(log);
	ASSERT_TRUE(rc.sendKey("EXIT"));
	EXPECT_EQ(finish(30), 1) << readFile(log);
	EXPECT_EQ(readFile(kJournalPath).find("stopped"), std::string::npos) << readFile(kJournalPath);
}
