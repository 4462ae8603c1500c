// The store file corrupt, cut off mid-line, or unwritable: the plug-in
// opens with every good key, keeps working, and never leaves a store that
// reads worse than before.

#include <sys/mount.h>

#include <map>
#include <string>
#include <vector>

#include "econfig.h"
#include "harness.h"
#include "settings.h"

namespace
{
// Three well-formed lines, two strings (s:) and one integer (i:), whose values every damaged store
// below must still yield.
const std::string kGood =
	"s:/movora/settings/moviepath=/hdd/films\n"
	"s:/movora/dvd/device=/dev/cdroms/cdrom0\n"
	"i:/movora/settings/fly=1\n";

class StoreFaultTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		makeDvdFolder("/hdd/films/MOVIE");
	}

	// Loads the store file into the shared eConfig instance before the run. Waiting for MOVIE,
	// which exists only in /hdd/films, shows that the moviepath key was taken.
	RunResult openAndLeave()
	{
		eConfig::getInstance()->load(kStorePath);
		return runMovora({"wait \"MOVIE\"", "EXIT"});
	}

	// Parses into maps that are then dropped. Only parse's return is kept, and the test below
	// expects it to be 0 for the store written back.
	int badLines(const std::string &text)
	{
		std::map<eString, eString> texts;
		std::map<eString, int> ints;
		return eConfig::parse(text, texts, ints);
	}
};

TEST_F(StoreFaultTest, ACorruptOrCutStoreKeepsItsGoodKeys)
{
	struct Case { const char *name; std::string file; };
	// The length 8 keeps the NUL byte in the first junk line. The \q escape on burnpath and the
	// 12z integer are lines that must not be taken.
	const std::vector<Case> cases = {
		{"binary junk between good lines",
		 std::string("\xff\xfe\x00junk\n", 8) + kGood + "s:/movora/bin/burnpath=\\q\ni:/x=12z\n\x01\x02\n"},
		{"cut off mid-line", kGood + "s:/movora/settings/speed=1"},
		{"nothing but junk before the good lines", std::string(100000, '\x80') + "\n" + kGood},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		writeFile(kStorePath, c.file);
		RunResult r = openAndLeave();
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_EQ(moviepath, "/hdd/films");
		EXPECT_EQ(on_fly, 1);
		// speed and bin_path keep their defaults because their lines are absent, cut off or
		// malformed in every case.
		EXPECT_EQ(speed, "0");
		EXPECT_EQ(bin_path, "/hdd/dvd_tools/bin");
		// Written back whole: nothing bad left, the good keys kept.
		const std::string stored = storeText();
		EXPECT_EQ(badLines(stored), 0);
		EXPECT_NE(stored.find("s:/movora/settings/moviepath=/hdd/films\n"), std::string::npos);
		EXPECT_NE(stored.find("i:/movora/settings/fly=1\n"), std::string::npos);
	}
}

TEST_F(StoreFaultTest, AnUnwritableStoreLeavesTheOldFileAndTheHostWorking)
{
	writeFile(kStorePath, kGood);
	// A bind mount of /var/etc on itself lets the next call make only that mount read-only.
	ASSERT_EQ(mount("/var/etc", "/var/etc", 0, MS_BIND, 0), 0);
	ASSERT_EQ(mount(0, "/var/etc", 0, MS_BIND | MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, 0), 0);
	RunResult r = openAndLeave();
	// The configuration window's save fails the same way.
	RunResult saved = runMovora({"wait \"MOVIE\"", "BLUE", "wait \"Enter the Device of your DVD-R:\"", "RED",
	                             "wait \"MOVIE\"", "EXIT"});
	// Detached right after both runs and before the checks, so /var/etc is writable again whatever
	// they find.
	umount2("/var/etc", MNT_DETACH);
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
	EXPECT_FALSE(saved.scriptFailed) << ::testing::PrintToString(saved.errors);
	EXPECT_GE(journalIndex("store flush failed: cannot create a file beside /var/etc/stbhost.conf: Read-only file system"),
	          0);
	// The file must be byte for byte what was written before the mount, so neither failed save
	// replaced or shortened it.
	EXPECT_EQ(storeText(), kGood);
	EXPECT_EQ(moviepath, "/hdd/films");
}
}
