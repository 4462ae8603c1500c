// The virtual writer's shelf and tray as the host sees them.

#include "shelf.h"

#include <unistd.h>

#include "harness.h"

namespace
{
class ShelfTest : public BoxTest
{
protected:
	const std::string shelf = "/dev/cdroms/shelf";

	void SetUp() override
	{
		BoxTest::SetUp();
		writeFile(shelf + "/blank-dvd-r.iso", "");
		writeFile(shelf + "/blank-dvd-r.disc", "kind=DVD-R\nstate=blank\n");
		writeFile(shelf + "/demo-disc.iso", "pressed");
		writeFile(shelf + "/notes.txt", "not a disc");
	}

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
	ASSERT_TRUE(s.insert("demo-disc", &error)) << error;
	ASSERT_TRUE(s.insert("blank-dvd-r", &error)) << error;
	EXPECT_EQ(link(kDrive), "shelf/blank-dvd-r.iso");
	EXPECT_EQ(s.inTray(), "blank-dvd-r");
	EXPECT_EQ(readFile(shelf + "/demo-disc.iso"), "pressed") << "the disc taken out is back on the shelf";
	EXPECT_FALSE(exists(std::string(kDrive) + ".new"));
}

TEST_F(ShelfTest, RefusesAnUnknownDiscAndNeverReplacesALooseImage)
{
	Shelf s(kDrive);
	std::string error;
	for (const char *name : {"nothing", "", "../shelf/demo-disc", "notes.txt"})
	{
		EXPECT_FALSE(s.insert(name, &error)) << name;
		EXPECT_NE(error.find("no disc"), std::string::npos) << error;
	}
	EXPECT_FALSE(exists(kDrive));

	writeFile(kDrive, "a loose image");
	EXPECT_FALSE(s.insert("demo-disc", &error));
	EXPECT_NE(error.find("eject it first"), std::string::npos) << error;
	EXPECT_EQ(readFile(kDrive), "a loose image");
}

TEST_F(ShelfTest, ABlockDeviceIsNotTheVirtualWriter)
{
	EXPECT_TRUE(Shelf(kDrive).isVirtual()) << "an empty tray";
	if (!exists("/dev/loop0"))
		GTEST_SKIP() << "no block device in the box";
	EXPECT_FALSE(Shelf("/dev/loop0").isVirtual());
}
