// The volume label read from sector 16 and the folder name made from it.

#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "burn_label.h"
#include "disc_label.h"
#include "harness.h"

namespace
{

// Puts `label` (padded with spaces to 32 bytes) into the volume
// identifier of an existing image, byte for byte.
void patchLabel(const std::string &image, const std::string &label)
{
	std::string field = label;
	// Pads a short label with spaces and cuts a long one to the 32 bytes of the field, so exactly
	// 32 bytes are written.
	field.resize(32, ' ');
	int fd = open(image.c_str(), O_WRONLY);
	ASSERT_GE(fd, 0);
	// Byte 40 of the sector at byte 32768 is where readDiscLabel starts the label.
	ASSERT_EQ(pwrite(fd, field.data(), 32, 32768 + 40), 32);
	close(fd);
}

// Spaces vanish, and "/" and control bytes become "_", so "$(touch /tmp/x)" gives
// "$(touch_tmp_x)". Shell characters and bytes beyond ASCII stay as they are. ". ." first loses
// its space to give "..", which is then turned into "__".
TEST(DiscFolderName, MakesOneSafeFolderName)
{
	struct Case { std::string label, name; };
	const std::vector<Case> cases = {
		{"MY MOVIE" + std::string(24, ' '), "MYMOVIE"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZ_01234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_01234"},
		{std::string(32, ' '), "New_Folder"},
		{"", "New_Folder"},
		{"A;reboot", "A;reboot"},
		{"$(touch /tmp/x)", "$(touch_tmp_x)"},
		{"../../etc", ".._.._etc"},
		{"line\none", "line_one"},
		{"tab\there\x7f", "tab_here_"},
		{"caf\xc3\xa9", "caf\xc3\xa9"},
		{"\xff\x80", "\xff\x80"},
		{".", "_"},
		{". .", "__"},
		{"..x", "..x"},
		{"lower case", "lowercase"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(discFolderName(c.label), c.name) << "label [" << c.label << "]";
}

// Each name found is marked taken, so the next call returns the following candidate. After X_10 is
// taken, counter 11 drops the "0" and appends "11", giving X_111.
TEST(NumberedName, FollowsTheNumberingRule)
{
	std::set<std::string> taken;
	auto isTaken = [&taken](const eString &name) { return taken.count(name) > 0; };
	const std::vector<std::string> expected = {"X", "X_1", "X_2", "X_3", "X_4", "X_5", "X_6", "X_7", "X_8",
	                                           "X_9", "X_10", "X_111", "X_1112", "X_11113"};
	for (const std::string &next : expected)
	{
		eString name = numberedName("X", isTaken);
		EXPECT_EQ(name, next);
		taken.insert(name);
	}
}

class DiscLabelTest : public BoxTest
{
};

TEST_F(DiscLabelTest, ReadsTheVolumeIdentifierWithItsFillSpaces)
{
	makeIsoImage("/tmp/label.iso", "MY MOVie");
	EXPECT_EQ(readDiscLabel("/tmp/label.iso"), "MY MOVie" + std::string(24, ' '));

	// The NUL ends the label, so nothing after it is read.
	patchLabel("/tmp/label.iso", std::string("AB\0CD", 5));
	EXPECT_EQ(readDiscLabel("/tmp/label.iso"), "AB");
}

// A folder burned with its name as the label is copied back into a folder
// of the same name, letters beyond ASCII included.
TEST_F(DiscLabelTest, AFoldersNameSurvivesTheBurnAndTheCopyBack)
{
	for (const char *name : {"Caf\xc3\xa9", "MYMOVIE", "\xc3\x9c" "ber"})
	{
		makeIsoImage("/tmp/label.iso", "PLACEHOLDER");
		// The label is the one burnLabel makes from the folder's path, so the copy back is tested
		// end to end.
		patchLabel("/tmp/label.iso", burnLabel(std::string("/hdd/dvd/") + name));
		EXPECT_EQ(discFolderName(readDiscLabel("/tmp/label.iso")), name);
	}
}

TEST_F(DiscLabelTest, AnUnreadableDeviceGivesAnEmptyLabel)
{
	writeFile("/tmp/empty", "");
	// Only 50 bytes follow byte 32768, fewer than the 72 the label needs, so the sector counts as
	// unread.
	writeFile("/tmp/short", std::string(32768 + 50, 'x'));
	makeDirs("/tmp/folder");
	for (const char *device : {"/tmp/missing", "/tmp/empty", "/tmp/short", "/tmp/folder"})
		EXPECT_EQ(readDiscLabel(device), "") << device;
}

TEST_F(DiscLabelTest, FreeFolderNameLooksAtTheTitleFolder)
{
	makeDirs("/hdd/dvd/MYMOVIE");
	// Only existence is tested, so a file blocks the name as a folder would, and the next free
	// name is MYMOVIE_2.
	writeFile("/hdd/dvd/MYMOVIE_1", "a file counts as taken");
	EXPECT_EQ(freeFolderName("/hdd/dvd", "MYMOVIE"), "MYMOVIE_2");
	EXPECT_EQ(freeFolderName("/hdd/dvd", "OTHER"), "OTHER");
}

} // namespace
