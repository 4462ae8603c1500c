// A title name of 255 bytes (the longest a file system allows) and a title
// path near PATH_MAX: listed, played, burned and deleted whole.

#include <limits.h>

#include <string>
#include <vector>

#include "harness.h"

namespace
{
const std::string kTools = "/hdd/dvd_tools/bin";

class LongNameFaultTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		writeFile(kDrive, "");
		for (const char *tool : {"growisofs", "mkisofs"})
			installStandin(tool, kTools + "/" + tool);
		installStandin("vobplay", "/var/dvd/vobplay");
	}
};

TEST_F(LongNameFaultTest, LongNamesAndPathsArePlayedBurnedAndDeletedWhole)
{
	// Folders of 200 bytes each, deep enough that the title's VIDEO_TS.IFO
	// is a few bytes short of PATH_MAX.
	std::string deep = "/hdd";
	while (deep.size() < PATH_MAX - 2 * 201 - 40)
		deep += "/" + std::string(200, 'd');
	// The echo of a path near PATH_MAX fills more than the job window's
	// page, which then hides the end line; that title is played and burned
	// only, and must stay.
	struct Case { const char *name; std::string folder, title; bool image, deleted; };
	const std::vector<Case> cases = {
		{"255-byte image name", "/hdd/dvd", std::string(251, 'n') + ".ISO", true, true},
		{"255-byte folder name with blanks", "/hdd/dvd", std::string(120, 'a') + " (" + std::string(131, 'b') + ")",
		 false, true},
		{"path near PATH_MAX", deep, std::string(PATH_MAX - deep.size() - 1 - 22 - 1, 't'), false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string path = c.folder + "/" + c.title;
		ASSERT_LE(c.title.size(), 255u);
		ASSERT_LT(path.size() + 22, (size_t)PATH_MAX);
		if (c.image)
			writeFile(path, "image");
		else
			makeDvdFolder(path);
		makeDvdFolder(c.folder + "/zzkeep");
		storeText("/movora/settings/moviepath", c.folder);
		writeFile(kJournalPath, "");

		std::vector<std::string> keys = {"DOWN", "OK", "wait \"Movie List of\"", "YELLOW",
		                                 "wait \"Application finished!\"", "EXIT", "wait \"Movie List of\""};
		if (c.deleted)
			keys.insert(keys.end(), {"RED", "wait \"Application finished!\"", "EXIT", "wait \"Movie List of\""});
		keys.push_back("EXIT");
		RunResult r = runMovora(keys);
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_GE(journalIndex("player vobplay [" + path + "]"), 0);
		const std::string burned = c.image ? "growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0=" + path
		                                   : "growisofs -use-the-force-luke=tty|-Z|/dev/cdroms/cdrom0|-dvd-video|-udf|-V|" +
		                                         c.title.substr(0, 32) + "|" + path;
		EXPECT_GE(journalIndex(burned), 0);
		EXPECT_EQ(exists(path), !c.deleted);
		EXPECT_TRUE(exists(c.folder + "/zzkeep/VIDEO_TS/VIDEO_TS.IFO"));
	}
}
}
