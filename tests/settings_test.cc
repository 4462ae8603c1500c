// Settings: what loadSettings reads, defaults, creates and writes back.

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <devices.h>
#include <econfig.h>

#include "harness.h"
#include "movora_view.h"
#include "settings.h"

namespace
{
// Each test starts from BoxTest's box and checks the globals that loading fills (moviepath,
// vply_path, bin_path, dvd_dev, speed, on_fly), the store and the journal lines the store leaves.
class SettingsTest : public BoxTest
{
protected:
	// Builds a main window, which loads the settings, and drops it again.
	void load()
	{
		// Only the window's construction and destruction matter here; the settings it loads stay
		// behind in the globals, the store and the journal once it is gone.
		std::unique_ptr<movora_View> view(new movora_View);
	}


	// Gives a folder's entries without "." and "..", as a set so that readdir's order does not
	// matter; a folder that cannot be opened gives an empty set.
	static std::set<std::string> entriesOf(const std::string &folder)
	{
		std::set<std::string> names;
		if (DIR *dir = opendir(folder.c_str()))
		{
			while (dirent *e = readdir(dir))
				if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
					names.insert(e->d_name);
			closedir(dir);
		}
		return names;
	}
};

TEST_F(SettingsTest, EmptyStoreGivesDefaultsAndWritesAllSixKeysInOrder)
{
	load();
	EXPECT_EQ(moviepath, "/hdd/dvd");
	EXPECT_EQ(vply_path, "/var/dvd");  // hardware type 3
	EXPECT_EQ(bin_path, "/hdd/dvd_tools/bin");
	EXPECT_EQ(dvd_dev, "/dev/cdroms/cdrom0");
	EXPECT_EQ(speed, "0");
	EXPECT_EQ(on_fly, 0);
	// Only journal lines starting "store " are compared: each of the six keys is written once, in
	// this order, the integer one marked "(int)", and one flush follows them.
	EXPECT_EQ(linesStarting(journal(), {"store "}), (std::vector<std::string>{
		"store set /movora/settings/moviepath=/hdd/dvd",
		"store set /movora/bin/vobplaypath=/var/dvd",
		"store set /movora/bin/burnpath=/hdd/dvd_tools/bin",
		"store set /movora/dvd/device=/dev/cdroms/cdrom0",
		"store set /movora/settings/speed=0",
		"store set /movora/settings/fly=0 (int)",
		"store flush",
	}));
	EXPECT_TRUE(exists("/hdd/dvd"));

	// The flushed file holds them: a fresh load of it finds every key.
	eConfig::getInstance()->load(kStorePath);
	char *value = 0;
	for (const char *key : {"/movora/settings/moviepath", "/movora/bin/vobplaypath", "/movora/bin/burnpath",
	                        "/movora/dvd/device", "/movora/settings/speed"})
	{
		// getKey gives 0 when the key is found and hands back a string that the caller frees,
		// hence the free after each key.
		ASSERT_EQ(eConfig::getInstance()->getKey(key, value), 0) << key;
		free(value);
	}
	// Starting at -1 keeps a getKey that leaves the value untouched from passing as the stored 0.
	int fly = -1;
	EXPECT_EQ(eConfig::getInstance()->getKey("/movora/settings/fly", fly), 0);
	EXPECT_EQ(fly, 0);
}

TEST_F(SettingsTest, StoredValuesAreUsedAndWrittenBackUnchanged)
{
	makeDirs("/hdd/films");
	storeText("/movora/settings/moviepath", "/hdd/films");
	storeText("/movora/bin/vobplaypath", "/opt/player");
	storeText("/movora/bin/burnpath", "/opt/tools");
	storeText("/movora/dvd/device", "/dev/sr0");
	storeText("/movora/settings/speed", "8");
	storeInt("/movora/settings/fly", 7);
	eSystemInfo::getInstance()->setHwType(4);  // not consulted: the key exists
	load();
	EXPECT_EQ(moviepath, "/hdd/films");
	EXPECT_EQ(vply_path, "/opt/player");
	EXPECT_EQ(bin_path, "/opt/tools");
	EXPECT_EQ(dvd_dev, "/dev/sr0");
	EXPECT_EQ(speed, "8");
	EXPECT_EQ(on_fly, 7);
	// The storeText and storeInt calls above also journal "store set" lines, so only the last six,
	// the ones the load wrote, are kept and compared.
	std::vector<std::string> writes = linesStarting(journal(), {"store set "});
	ASSERT_GE(writes.size(), 6u);
	writes.erase(writes.begin(), writes.end() - 6);
	EXPECT_EQ(writes, (std::vector<std::string>{
		"store set /movora/settings/moviepath=/hdd/films",
		"store set /movora/bin/vobplaypath=/opt/player",
		"store set /movora/bin/burnpath=/opt/tools",
		"store set /movora/dvd/device=/dev/sr0",
		"store set /movora/settings/speed=8",
		"store set /movora/settings/fly=7 (int)",
	}));
}

TEST_F(SettingsTest, PlayerFolderFollowsTheHardwareTypeWhenNoneIsStored)
{
	// Types 3, 6 and 7 give /var/dvd, types 4 and 8 give /usr/dvd, and every other type in the
	// table gives the empty folder.
	const struct { int type; const char *folder; } table[] = {
		{3, "/var/dvd"}, {6, "/var/dvd"}, {7, "/var/dvd"}, {4, "/usr/dvd"}, {8, "/usr/dvd"},
		{0, ""}, {1, ""}, {2, ""}, {5, ""}, {9, ""},
	};
	for (const auto &row : table)
	{
		// Deleting the key and clearing the global on each row keeps one row's folder from
		// carrying over into the next.
		eConfig::getInstance()->delKey("/movora/bin/vobplaypath");
		vply_path = "";
		eSystemInfo::getInstance()->setHwType(row.type);
		load();
		EXPECT_EQ(vply_path, row.folder) << "hardware type " << row.type;
		char *stored = 0;
		// The chosen folder is stored even when it is empty.
		ASSERT_EQ(eConfig::getInstance()->getKey("/movora/bin/vobplaypath", stored), 0) << row.type;
		EXPECT_STREQ(stored, row.folder) << "hardware type " << row.type;
		free(stored);
	}
}

TEST_F(SettingsTest, OtherHardwareKeepsThePlayerFolderItHolds)
{
	eSystemInfo::getInstance()->setHwType(5);
	// With no key stored and type 5, the table above expects the empty folder; here the global
	// holds a value beforehand, and that value must still be there after the load.
	vply_path = "/from/before";
	load();
	EXPECT_EQ(vply_path, "/from/before");
}

TEST_F(SettingsTest, OneBlankTitleFolderMeansTheDefault)
{
	// A title folder of a single blank counts as none, so the default is used and written back.
	storeText("/movora/settings/moviepath", " ");
	load();
	EXPECT_EQ(moviepath, "/hdd/dvd");
	EXPECT_NE(journalIndex("store set /movora/settings/moviepath=/hdd/dvd"), -1);
}

TEST_F(SettingsTest, MissingTitleFolderIsCreatedAsOneFolderAndNothingElseRuns)
{
	// Run from /hdd, so that anything the shell ran by mistake lands there.
	const std::string name = "my dvd's \"best\";touch ran1;$(touch ran2)`touch ran3` & * ~ #x\\ end";
	const std::string folder = "/hdd/" + name;
	storeText("/movora/settings/moviepath", folder);
	char cwd[4096];
	ASSERT_TRUE(getcwd(cwd, sizeof cwd));
	// With /hdd as the working directory, a shell run by mistake would leave ran1, ran2 or ran3
	// there, and entriesOf would then find more than the one folder.
	ASSERT_EQ(chdir("/hdd"), 0);
	load();
	ASSERT_EQ(chdir(cwd), 0);
	EXPECT_EQ(moviepath, folder);
	EXPECT_TRUE(exists(folder));
	EXPECT_EQ(entriesOf("/hdd"), (std::set<std::string>{name}));
}

TEST_F(SettingsTest, MissingTitleFolderIsLoggedBetweenTheFirstAndTheOtherLines)
{
	// The "%s" must show literally in the log lines, and the line saying the folder is missing
	// must come straight after the first one; binpath keeps its default because it was never
	// stored.
	storeText("/movora/settings/moviepath", "/hdd/100%s new");
	storeText("/movora/bin/vobplaypath", "/p");
	load();
	EXPECT_EQ(linesStarting(journal(), {"debug [movora] "}), (std::vector<std::string>{
		"debug [movora] loaded moviepath = /hdd/100%s new",
		"debug [movora] moviepath /hdd/100%s new not found... i will try to create it ;)",
		"debug [movora] loaded binpath   = /hdd/dvd_tools/bin",
		"debug [movora] loaded vplypath  = /p",
		"debug [movora] loaded dvddev    = /dev/cdroms/cdrom0",
		"debug [movora] loaded speed     = 0",
	}));
}

TEST_F(SettingsTest, ExistingTitleFolderIsNotReportedMissing)
{
	makeDirs("/hdd/dvd");
	load();
	EXPECT_EQ(journalIndex("not found"), -1);
	EXPECT_NE(journalIndex("debug [movora] loaded speed     = 0"), -1);
}

TEST_F(SettingsTest, TitleFolderChosenBeforeSurvivesARestart)
{
	makeDirs("/hdd/other");
	storeText("/movora/settings/moviepath", "/hdd/other");
	load();
	// The change in memory is lost: the store is read back from its file and the next window loads
	// from that.
	moviepath = "/changed/in/memory";
	eConfig::getInstance()->load(kStorePath);
	load();
	EXPECT_EQ(moviepath, "/hdd/other");
}

// The settings are loaded by the main window's own member, which reads the
// store again each time it is called.
TEST_F(SettingsTest, TheMainWindowsMemberLoadsThemAgain)
{
	std::unique_ptr<movora_View> view(new movora_View);
	EXPECT_EQ(speed, "0");
	storeText("/movora/settings/speed", "8");
	// The same window loads again and takes the newly stored speed without being rebuilt.
	view->loadSettings();
	EXPECT_EQ(speed, "8");
}
}
