// A copied disc gets the DVD-Video layout: upper-case names, writable.

#include <sys/stat.h>
#include <unistd.h>

#include "dvd_layout.h"
#include "harness.h"

namespace
{

TEST(DvdVideoName, UpperCasesOnlyTheDvdVideoNames)
{
	// Each case gives a name, what dvdVideoFileName makes of it and what dvdVideoFolderName makes
	// of it.
	struct Case { const char *name, *file, *folder; };
	// "vts_1_1.vob" is one character short of the 12 a DVD-Video file name needs, ".part" makes
	// the name too long, and "0a" is no pair of digits, so all of them stay.
	const Case cases[] = {
		{"video_ts.ifo", "VIDEO_TS.IFO", "video_ts.ifo"},
		{"Video_Ts.Bup", "VIDEO_TS.BUP", "Video_Ts.Bup"},
		{"vts_01_0.ifo", "VTS_01_0.IFO", "vts_01_0.ifo"},
		{"vts_99_9.vob", "VTS_99_9.VOB", "vts_99_9.vob"},
		{"VTS_01_1.VOB", "VTS_01_1.VOB", "VTS_01_1.VOB"},
		{"video_ts", "video_ts", "VIDEO_TS"},
		{"audio_ts", "audio_ts", "AUDIO_TS"},
		// Anything else keeps its name.
		{"vts_1_1.vob", "vts_1_1.vob", "vts_1_1.vob"},
		{"vts_01_1.vob.part", "vts_01_1.vob.part", "vts_01_1.vob.part"},
		{"vts_0a_1.vob", "vts_0a_1.vob", "vts_0a_1.vob"},
		{"video_ts.txt", "video_ts.txt", "video_ts.txt"},
		{"readme.txt", "readme.txt", "readme.txt"},
		{"jacket_p", "jacket_p", "jacket_p"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(dvdVideoFileName(c.name), c.file) << c.name;
		EXPECT_EQ(dvdVideoFolderName(c.name), c.folder) << c.name;
	}
}

class DvdLayoutTest : public BoxTest
{
protected:
	static int mode(const std::string &path)
	{
		struct stat st;
		// Only the permission bits, taken without following a link; -1 when nothing is there.
		return lstat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 0777) : -1;
	}
};

TEST_F(DvdLayoutTest, ALowerCaseReadOnlyCopyBecomesUpperCaseAndWritable)
{
	const std::string copy = "/hdd/dvd/COPY";
	// Read-only modes, as a copy keeps them from the disc.
	writeFile(copy + "/video_ts/video_ts.ifo", "ifo", 0444);
	writeFile(copy + "/video_ts/vts_01_1.vob", "vob", 0444);
	writeFile(copy + "/video_ts/notes.txt", "notes", 0444);
	makeDirs(copy + "/audio_ts");
	writeFile(copy + "/extra/vts_01_1.vob", "not in a DVD folder", 0444);
	// A folder already in capitals is no DVD-Video folder either.
	writeFile(copy + "/DATA/vts_01_0.ifo", "data", 0444);
	symlink("/etc/passwd", (copy + "/video_ts/link").c_str());
	// The copy itself and its folders lose their write bits too, so no rename can succeed until
	// makeDvdLayout has made them writable again.
	for (const char *folder : {"/video_ts", "/audio_ts", "/extra", ""})
		chmod((copy + folder).c_str(), 0555);

	// No upper-case name is taken already, so every entry gets its name and none is counted.
	EXPECT_EQ(makeDvdLayout(copy), 0);

	EXPECT_EQ(readFile(copy + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
	EXPECT_EQ(readFile(copy + "/VIDEO_TS/VTS_01_1.VOB"), "vob");
	EXPECT_EQ(readFile(copy + "/VIDEO_TS/notes.txt"), "notes");
	EXPECT_TRUE(exists(copy + "/AUDIO_TS"));
	EXPECT_EQ(readFile(copy + "/extra/vts_01_1.vob"), "not in a DVD folder");
	EXPECT_EQ(readFile(copy + "/DATA/vts_01_0.ifo"), "data");
	EXPECT_FALSE(exists(copy + "/DATA/VTS_01_0.IFO"));
	EXPECT_FALSE(exists(copy + "/video_ts"));
	// Adding only the owner's write bit turns 0555 into 0755 and 0444 into 0644.
	for (const char *path : {"", "/VIDEO_TS", "/AUDIO_TS", "/extra"})
		EXPECT_EQ(mode(copy + path), 0755) << path;
	for (const char *path : {"/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/notes.txt", "/extra/vts_01_1.vob"})
		EXPECT_EQ(mode(copy + path), 0644) << path;
	// A link is moved with its folder, never followed.
	char target[64] = {0};
	// The link was skipped by the mode change and by the file renames, as it is no regular file,
	// yet it moved along when video_ts became VIDEO_TS.
	EXPECT_GT(readlink((copy + "/VIDEO_TS/link").c_str(), target, sizeof target - 1), 0);
	EXPECT_STREQ(target, "/etc/passwd");
}

TEST_F(DvdLayoutTest, NamesThatDifferOnlyInCaseAreBothKept)
{
	const std::string copy = "/hdd/dvd/COPY";
	writeFile(copy + "/video_ts/vts_01_1.vob", "lower");
	writeFile(copy + "/video_ts/VTS_01_1.VOB", "upper");
	writeFile(copy + "/video_ts/video_ts.ifo", "ifo");
	makeDirs(copy + "/audio_ts");
	writeFile(copy + "/AUDIO_TS/keep", "upper folder");

	// Two names stay: vts_01_1.vob, since VTS_01_1.VOB exists, and audio_ts, since AUDIO_TS
	// exists.
	EXPECT_EQ(makeDvdLayout(copy), 2);

	EXPECT_EQ(readFile(copy + "/VIDEO_TS/vts_01_1.vob"), "lower");
	EXPECT_EQ(readFile(copy + "/VIDEO_TS/VTS_01_1.VOB"), "upper");
	EXPECT_EQ(readFile(copy + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
	EXPECT_TRUE(exists(copy + "/audio_ts"));
	EXPECT_EQ(readFile(copy + "/AUDIO_TS/keep"), "upper folder");
}

} // namespace

namespace
{

// A link in the copy's place is not followed: what it points to keeps its
// names and modes.
TEST_F(DvdLayoutTest, ALinkInTheCopysPlaceIsLeftAlone)
{
	writeFile("/hdd/elsewhere/video_ts/video_ts.ifo", "ifo", 0444);
	makeDirs("/hdd/dvd");
	ASSERT_EQ(symlink("/hdd/elsewhere", "/hdd/dvd/COPY"), 0);
	// lstat sees a link and not a folder, so nothing is changed and 0 is returned.
	EXPECT_EQ(makeDvdLayout("/hdd/dvd/COPY"), 0);
	EXPECT_TRUE(exists("/hdd/elsewhere/video_ts/video_ts.ifo"));
	EXPECT_EQ(mode("/hdd/elsewhere/video_ts/video_ts.ifo"), 0444);
}

} // namespace
