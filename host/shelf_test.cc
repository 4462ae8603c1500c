// The virtual writer's shelf and tray as the host sees them.

#include "shelf.h"

#include <unistd.h>

#include "harness.h"

namespace
{
// Each test starts with one image that has a record, one without, and a file that is no image,
// which discs() must skip.
class ShelfTest : public BoxTest
{
protected:
	// The folder Shelf derives beside kDrive.
	const std::string shelf = "/dev/cdroms/shelf";

	void SetUp() override
	{
		BoxTest::SetUp();
		writeFile(shelf + "/blank-dvd-r.iso", "");
		writeFile(shelf + "/blank-dvd-r.disc", "kind=DVD-R\nstate=blank\n");
		writeFile(shelf + "/demo-disc.iso", "pressed");
		writeFile(shelf + "/notes.txt", "not a disc");
	}

	// readlink adds no terminator, so the string takes n bytes; no link gives "".
	static std::string link(const std::string &path)
	{
		char to[256];
		ssize_t n = readlink(path.c_str(), to, sizeof to);
		return n < 0 ? "" : std::string(to, n);
	}
};
}

TEST_F(ShelfTest, ListsTheDiscsWithTheirKindsAndPutsOneIntoTheTray)
{
	Shelf s(kDrive);
	auto discs = s.discs();
	ASSERT_EQ(discs.size(), 2u);
	EXPECT_EQ(discs[0].name, "blank-dvd-r");
	EXPECT_EQ(discs[0].kind, "DVD-R");
	EXPECT_EQ(discs[1].name, "demo-disc");
	EXPECT_EQ(discs[1].kind, "DVD-ROM") << "an image without a record is a pressed disc";
	EXPECT_EQ(s.inTray(), "");

	std::string error;
	// The second insert renames its link over the first, so only the link changes and the first
	// image stays on the shelf.
	ASSERT_TRUE(s.insert("demo-disc", &error)) << error;
	ASSERT_TRUE(s.insert("blank-dvd-r", &error)) << error;
	EXPECT_EQ(link(kDrive), "shelf/blank-dvd-r.iso");
	EXPECT_EQ(s.inTray(), "blank-dvd-r");
	EXPECT_EQ(readFile(shelf + "/demo-disc.iso"), "pressed") << "the disc taken out is back on the shelf";
	// The rename consumed the aside link.
	EXPECT_FALSE(exists(std::string(kDrive) + ".new"));
}

TEST_F(ShelfTest, RefusesAnUnknownDiscAndNeverReplacesALooseImage)
{
	Shelf s(kDrive);
	std::string error;
	// "" is empty, the path holds '/', and neither "nothing" nor "notes.txt" has an image: all
	// fail before the drive is touched.
	for (const char *name : {"nothing", "", "../shelf/demo-disc", "notes.txt"})
	{
		EXPECT_FALSE(s.insert(name, &error)) << name;
		EXPECT_NE(error.find("no disc"), std::string::npos) << error;
	}
	EXPECT_FALSE(exists(kDrive));

	// A plain file at the drive name is no link, so insert refuses and leaves it.
	writeFile(kDrive, "a loose image");
	EXPECT_FALSE(s.insert("demo-disc", &error));
	EXPECT_NE(error.find("eject it first"), std::string::npos) << error;
	EXPECT_EQ(readFile(kDrive), "a loose image");
}

TEST_F(ShelfTest, ABlockDeviceIsNotTheVirtualWriter)
{
	// No tray link: stat fails, which counts as virtual.
	EXPECT_TRUE(Shelf(kDrive).isVirtual()) << "an empty tray";
	if (!exists("/dev/loop0"))
		GTEST_SKIP() << "no block device in the box";
	// /dev/loop0 lies outside /dev/cdroms/, so the prefix check alone answers false.
	EXPECT_FALSE(Shelf("/dev/loop0").isVirtual());
}

// The host (Shelf) and the box's disc tools (boxbin/disc.sh) read the same
// shelf: for each tray they agree on whether the drive is the virtual
// writer, which disc is in the tray and its kind.
TEST_F(ShelfTest, TheHostAndTheDiscToolsReadTheTrayAlike)
{
	// An empty trayLink leaves the drive without a link for that case.
	struct Case
	{
		const char *what;
		const char *drive;
		const char *trayLink;  // "" : the drive is made by `make` below
		const char *disc;      // the disc the tray holds, "" for none
		const char *kind;
		bool isVirtual;
	} cases[] = {
		{"a blank DVD-R with its record", kDrive, "shelf/blank-dvd-r.iso", "blank-dvd-r", "DVD-R", true},
		{"an image without a record", kDrive, "shelf/demo-disc.iso", "demo-disc", "DVD-ROM", true},
		{"a record that names no kind", kDrive, "shelf/no-kind.iso", "no-kind", "DVD-ROM", true},
		{"a record whose kind is empty", kDrive, "shelf/empty-kind.iso", "empty-kind", "DVD-ROM", true},
		{"a record with two kinds: the first counts", kDrive, "shelf/two-kinds.iso", "two-kinds", "DVD+RW", true},
		{"the empty tray", kDrive, "no-disc", "", "", true},
		{"no tray link at all", kDrive, "", "", "", true},
		{"a plain file outside the drives' folder", "/hdd/drive.iso", "", "", "", false},
		{"a link to a block device", kDrive, "/dev/loop0", "", "", false},
	};
	writeFile("/hdd/drive.iso", "not a drive");
	for (const char *name : {"no-kind", "empty-kind", "two-kinds"})
		writeFile(shelf + "/" + name + ".iso", "");
	// No kind= line, an empty kind, and two kinds, of which the first counts.
	writeFile(shelf + "/no-kind.disc", "state=blank\n");
	writeFile(shelf + "/empty-kind.disc", "kind=\nstate=blank\n");
	writeFile(shelf + "/two-kinds.disc", "kind=DVD+RW\nstate=blank\nkind=DVD-R\n");
	// The no-disc link names no shelf image, so inTray gives "".
	mkdir("/dev/cdroms/no-disc", 0755);
	for (const Case &c : cases)
	{
		if (std::string(c.trayLink) == "/dev/loop0" && !exists("/dev/loop0"))
			continue;  // no block device in the box
		// Each case starts without a tray link.
		unlink(kDrive);
		if (*c.trayLink)
		{
			ASSERT_EQ(symlink(c.trayLink, kDrive), 0) << c.what;
		}
		// Sources the disc tools and sets d to the drive; each query appends a function call.
		const std::string disc = std::string(". " SOURCE_DIR "/boxbin/disc.sh; d='") + c.drive + "'; ";
		Shelf s(c.drive);
		EXPECT_EQ(s.isVirtual(), c.isVirtual) << c.what;
		EXPECT_EQ(outputOf(disc + "is_virtual \"$d\" && echo virtual || echo real"), c.isVirtual ? "virtual\n" : "real\n")
			<< c.what;
		if (!c.isVirtual)
			continue;
		EXPECT_EQ(s.inTray(), c.disc) << c.what;
		std::string image = outputOf(disc + "disc_image \"$d\"");
		// disc_image prints the image's full path and a newline, or nothing for an empty tray.
		EXPECT_EQ(image, *c.disc ? "/dev/cdroms/shelf/" + std::string(c.disc) + ".iso\n" : "") << c.what;
		if (!*c.disc)
			continue;
		std::string hostKind;
		// The host's kind of the tray's disc, taken from the shelf listing by name.
		for (const Shelf::Disc &d : s.discs())
			if (d.name == c.disc)
				hostKind = d.kind;
		EXPECT_EQ(hostKind, c.kind) << c.what;
		EXPECT_EQ(outputOf(disc + "disc_kind \"$d\""), std::string(c.kind) + "\n") << c.what;
	}
	// A block device is a real drive to both.
	if (exists("/dev/loop0"))
	{
		EXPECT_FALSE(Shelf("/dev/loop0").isVirtual());
		EXPECT_EQ(outputOf(std::string(". " SOURCE_DIR "/boxbin/disc.sh; is_virtual /dev/loop0 && echo virtual || echo real")),
		          "real\n");
	}
}
