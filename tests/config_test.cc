// The configuration window: built from the settings, saving, the speed
// rows, leaving without saving, the extras button without a drive, and the
// main list rebuilt afterwards.

#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <ebutton.h>
#include <elabel.h>
#include <elistbox.h>
#include <estatusbar.h>
#include <etextinputfield.h>

#include "harness.h"
#include "movora_config.h"
#include "settings.h"

namespace
{
// BLUE opens the configuration window from the main list. Waiting for its first label makes the
// following keys reach that window.
const char *const kOpenConfig[] = {"BLUE", "wait \"Enter the Device of your DVD-R:\""};

class ConfigTest : public BoxTest
{
protected:
	// Every setting is stored first so the window opens with known values. fly is stored as an int
	// and reappears as "(int)" in the store lines of a save.
	void SetUp() override
	{
		BoxTest::SetUp();
		writeFile(kDrive, "");
		storeText("/movora/settings/moviepath", "/hdd/films");
		storeText("/movora/bin/vobplaypath", "/var/dvd");
		storeText("/movora/bin/burnpath", "/hdd/tools");
		storeText("/movora/dvd/device", kDrive);
		storeText("/movora/settings/speed", "8");
		storeInt("/movora/settings/fly", 1);
	}

	// The main window, BLUE, then `keys` in the configuration window.
	RunResult runConfig(const std::vector<std::string> &keys)
	{
		std::vector<std::string> all(std::begin(kOpenConfig), std::end(kOpenConfig));
		all.insert(all.end(), keys.begin(), keys.end());
		return runMovora(all);
	}


	// Index of the configuration window's first showing.
	int configShown() { return journalIndex("show \"Movora 0.51\"", journalIndex("key BLUE")); }
};

TEST_F(ConfigTest, WidgetsFollowTheLayoutAndShowTheSettings)
{
	// The window is built directly, without the main window, so the globals it reads are set by
	// hand.
	dvd_dev = "/dev/cdroms/writer";
	bin_path = "/hdd/tools";
	vply_path = "/usr/dvd";
	moviepath = "/hdd/films";
	std::unique_ptr<movora_Config> window(new movora_Config);
	EXPECT_EQ(window->getText(), "Movora 0.51");
	EXPECT_EQ(window->getClientSize(), eSize(450, 420));
	EXPECT_EQ(window->getHelpID(), 82);

	// One row per child in the window's child order: kind, text, help text, position and size.
	struct Expected { const char *kind; const char *text; const char *help; ePoint at; eSize size; };
	const Expected table[] = {
		{"label", "Enter the Device of your DVD-R:", "", ePoint(20, 10), eSize(410, 25)},
		{"field", "/dev/cdroms/writer", "device of DVD Writer", ePoint(20, 40), eSize(410, 30)},
		{"label", "Enter path 2 growisofs & mkisofs:", "", ePoint(20, 80), eSize(410, 25)},
		{"field", "/hdd/tools", "Enter the directory of needed binary files", ePoint(20, 110), eSize(410, 30)},
		{"label", "Enter path 2 vobplay:", "", ePoint(20, 150), eSize(310, 25)},
		{"field", "/usr/dvd", "Enter the directory of needed binary files", ePoint(20, 180), eSize(410, 30)},
		{"label", "Burnspeed :", "", ePoint(20, 220), eSize(150, 25)},
		{"list", "", "choose max burn speed with left/right", ePoint(140, 215), eSize(70, 45)},
		{"label", "Enter path 2 iso files and dvd dirs:", "", ePoint(20, 260), eSize(410, 25)},
		{"field", "/hdd/films", "Directory where iso files and dvds are stored", ePoint(20, 290), eSize(410, 30)},
		{"button", "Save and Close", "Save changes and close this view", ePoint(30, 355), eSize(180, 30)},
		{"button", "Extras Menu", "show DVD Media extras", ePoint(240, 355), eSize(180, 30)},
		{"status", "", "", ePoint(20, 390), eSize(410, 30)},
	};
	const std::vector<eWidget *> &children = window->getChildren();
	ASSERT_EQ(children.size(), std::size(table));
	for (size_t i = 0; i < children.size(); i++)
	{
		const Expected &e = table[i];
		eWidget *w = children[i];
		SCOPED_TRACE(i);
		// eLabel is tried last, after the more specific types, so a widget matching several casts
		// gets the most specific kind.
		std::string kind = dynamic_cast<eStatusBar *>(w) ? "status"
			: dynamic_cast<eTextInputField *>(w) ? "field"
			: dynamic_cast<eButton *>(w) ? "button"
			: dynamic_cast<eListBoxBase *>(w) ? "list"
			: dynamic_cast<eLabel *>(w) ? "label" : "?";
		EXPECT_EQ(kind, e.kind);
		// The list's and status bar's texts are not compared.
		if (kind != "list" && kind != "status")
		{
			EXPECT_EQ(w->getText(), e.text);
		}
		EXPECT_EQ(w->getHelpText(), e.help);
		EXPECT_EQ(w->getPosition(), e.at);
		EXPECT_EQ(w->getSize(), e.size);
		if (auto *field = dynamic_cast<eTextInputField *>(w))
		{
			EXPECT_EQ(field->editHelpText, "press ok to save");
		}
	}
	// RED saves and GREEN opens the extras, as the later tests press them.
	EXPECT_EQ(children[10]->getShortcut(), "red");
	EXPECT_EQ(children[11]->getShortcut(), "green");

	auto *list = dynamic_cast<eListBox<eListBoxEntryText> *>(children[7]);
	ASSERT_NE(list, nullptr);
	// flagLeftRight lets LEFT and RIGHT move through the speed rows, which the speed tests rely
	// on.
	EXPECT_EQ(list->getFlags() & eListBoxBase::flagLeftRight, eListBoxBase::flagLeftRight);
	// Each row's help text holds the value a save stores for it, "0" standing for " max".
	const char *rows[6][2] = {{" max", "0"}, {" 12x", "12"}, {" 8x", "8"}, {" 4x", "4"}, {" 2x", "2"}, {" 1x", "1"}};
	ASSERT_EQ(list->getCount(), 6);
	for (int i = 0; i < 6; i++)
	{
		auto *row = dynamic_cast<eListBoxEntryText *>(list->entryAt(i));
		ASSERT_NE(row, nullptr);
		EXPECT_EQ(row->getText(), rows[i][0]);
		EXPECT_EQ(row->getHelpText(), rows[i][1]);
	}
}

TEST_F(ConfigTest, TheSpeedListOpensOnTheStoredSpeed)
{
	// A stored value that matches no row's value opens on the first row, " max"; "8x" fails
	// because only the bare value matches.
	const struct { const char *stored, *current; } cases[] = {
		{"8", " 8x"}, {"12", " 12x"}, {"1", " 1x"}, {"0", " max"},
		// Not one of the choices: the first row.
		{"3", " max"}, {"", " max"}, {"8x", " max"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.stored);
		// speed is the global the window reads, set here without running the store.
		speed = c.stored;
		movora_Config window;
		auto *list = dynamic_cast<eListBox<eListBoxEntryText> *>(window.getChildren()[7]);
		ASSERT_NE(list, nullptr);
		ASSERT_NE(list->getCurrent(), nullptr);
		EXPECT_EQ(list->getCurrent()->getText(), c.current);
	}
}

TEST_F(ConfigTest, OpensWithTheCurrentSettings)
{
	// EXIT leaves the configuration window; the second EXIT closes the main window once it is
	// shown again.
	RunResult r = runConfig({"EXIT", "wait \"Movora 0.51\"", "EXIT"});
	std::string screen = r.screenWith("Enter the Device of your DVD-R:");
	for (const char *text : {kDrive, "/hdd/tools", "/var/dvd", "/hdd/films", "Burnspeed :", "Save and Close",
	                         "Extras Menu"})
		EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
}

TEST_F(ConfigTest, SaveStoresAllSixKeysInOrderAndFlushes)
{
	// The list was never touched: the stored "8" is saved again.
	RunResult r = runConfig({"RED", "wait \"Movora 0.51\"", "EXIT"});
	EXPECT_FALSE(r.scriptFailed);
	int from = configShown();
	ASSERT_GE(from, 0);
	// Five debug lines, in this order; fly is stored but never logged. dvddev is kDrive from
	// SetUp.
	EXPECT_EQ(linesStarting(journal(), {"debug [movora] saved"}, from), (std::vector<std::string>{
		"debug [movora] saved moviepath = /hdd/films",
		"debug [movora] saved binpath   = /hdd/tools",
		"debug [movora] saved vplypath  = /var/dvd",
		"debug [movora] saved dvddev    = /dev/cdroms/cdrom0",
		"debug [movora] saved speed     = 8",
	}));
	std::vector<std::string> store = linesStarting(journal(), {"store "}, from);
	// Only the first seven store lines are compared, since more may follow the flush.
	store.resize(std::min<size_t>(store.size(), 7));
	EXPECT_EQ(store, (std::vector<std::string>{
		"store set /movora/settings/moviepath=/hdd/films",
		"store set /movora/bin/vobplaypath=/var/dvd",
		"store set /movora/bin/burnpath=/hdd/tools",
		"store set /movora/dvd/device=/dev/cdroms/cdrom0",
		"store set /movora/settings/speed=8",
		"store set /movora/settings/fly=1 (int)",
		"store flush",
	}));
	// The log lines come before the writes.
	EXPECT_LT(journalIndex("debug [movora] saved speed", from), journalIndex("store set", from));
}

// moves are the keys pressed once the list has focus; stored is the value the save must write.
struct SpeedCase
{
	std::vector<std::string> moves;
	const char *stored;
};

// Names each parameter by its expected value in test output.
void PrintTo(const SpeedCase &c, std::ostream *os) { *os << "speed " << c.stored; }

class ConfigSpeedTest : public ConfigTest, public ::testing::WithParamInterface<SpeedCase>
{
};

TEST_P(ConfigSpeedTest, ChosenRowIsStoredAsItsValue)
{
	// The focus goes down past the three text fields onto the list.
	std::vector<std::string> keys = {"DOWN", "DOWN", "DOWN"};
	keys.insert(keys.end(), GetParam().moves.begin(), GetParam().moves.end());
	keys.insert(keys.end(), {"RED", "wait \"Movora 0.51\"", "EXIT"});
	RunResult r = runConfig(keys);
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_GE(journalIndex(std::string("store set /movora/settings/speed=") + GetParam().stored, configShown()), 0);
	// The global speed is updated along with the store.
	EXPECT_EQ(speed, GetParam().stored);
}

// The list starts on the stored " 8x".
INSTANTIATE_TEST_SUITE_P(Rows, ConfigSpeedTest, ::testing::Values(
	SpeedCase{{"LEFT", "LEFT"}, "0"},                                       // " max"
	SpeedCase{{"LEFT", "LEFT", "LEFT", "LEFT"}, "0"},                       // stops at " max"
	SpeedCase{{"LEFT"}, "12"},                                              // " 12x"
	SpeedCase{{"RIGHT", "RIGHT"}, "2"},                                     // " 2x"
	SpeedCase{{"RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT"}, "1"}));        // stops at " 1x"

// A stored speed that is none of the rows (an older box's "6", or one
// typed into the store) survives a save for another change; choosing a row
// replaces it.
TEST_F(ConfigTest, AnUnknownStoredSpeedIsKeptUnlessARowIsChosen)
{
	// saved is what a save after moves must store. An unknown value survives only when no row is
	// chosen; any move picks a row's value.
	struct Case { const char *stored; std::vector<std::string> moves; const char *saved; };
	const std::vector<Case> cases = {
		{"6", {}, "6"},
		{"16x", {}, "16x"},
		{"6", {"RIGHT"}, "12"},
		{"6", {"RIGHT", "LEFT"}, "0"},
		{"4", {}, "4"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.stored) + " after " + ::testing::PrintToString(c.moves));
		// Written to the store, so runConfig's start loads it like a real setting.
		storeText("/movora/settings/speed", c.stored);
		std::vector<std::string> keys = {"DOWN", "DOWN", "DOWN"};
		keys.insert(keys.end(), c.moves.begin(), c.moves.end());
		keys.insert(keys.end(), {"RED", "wait \"Movora 0.51\"", "EXIT"});
		const int from = (int)journal().size();
		RunResult r = runConfig(keys);
		EXPECT_FALSE(r.scriptFailed);
		EXPECT_GE(journalIndex(std::string("store set /movora/settings/speed=") + c.saved, from), 0);
		EXPECT_EQ(speed, c.saved);
	}
}

TEST_F(ConfigTest, ExitSavesNothing)
{
	// OK starts editing the first field, the text is typed, and OK ends the edit. EXIT then leaves
	// without RED, so nothing is written and dvd_dev keeps kDrive.
	RunResult r = runConfig({"OK", "text \"xyz\"", "OK", "EXIT", "wait \"Movora 0.51\"", "EXIT"});
	EXPECT_FALSE(r.scriptFailed);
	int from = configShown();
	ASSERT_GE(from, 0);
	EXPECT_EQ(journalIndex("store set", from), -1);
	EXPECT_EQ(journalIndex("debug [movora] saved", from), -1);
	EXPECT_EQ(dvd_dev, kDrive);
}

struct MissingDriveCase
{
	const char *device;
	const char *message;
};

void PrintTo(const MissingDriveCase &c, std::ostream *os) { *os << "device \"" << c.device << "\""; }

class ConfigMissingDriveTest : public ConfigTest, public ::testing::WithParamInterface<MissingDriveCase>
{
};

TEST_P(ConfigMissingDriveTest, ExtrasSavesShowsTheMessageAndStays)
{
	const MissingDriveCase &c = GetParam();
	// The device file does not exist, so the drive check fails.
	storeText("/movora/dvd/device", c.device);
	RunResult r = runConfig({"GREEN", "wait \"No DVD/CD drive found\"", "OK",
	                         "wait \"Enter the Device of your DVD-R:\"", "EXIT", "wait \"Movora 0.51\"", "EXIT"});
	EXPECT_FALSE(r.scriptFailed);
	int from = configShown();
	int flush = journalIndex("store flush", from);
	int box = journalIndex(std::string("messagebox \"No DVD/CD Drive found...\" \"") + c.message + "\" flags=0x1", from);
	// The flush comes before the messagebox, so GREEN saves the settings before checking for the
	// drive.
	EXPECT_GE(flush, 0);
	EXPECT_GT(box, flush);
	EXPECT_GE(journalIndex(std::string("store set /movora/dvd/device=") + c.device, from), 0);
	// Back in the configuration window; the menu never opened.
	EXPECT_GT(journalIndex("show \"Movora 0.51\"", box), box);
	// Searched from the journal's start: the extras window was never shown in the whole run.
	EXPECT_EQ(journalIndex("show \"Extras\""), -1);
}

INSTANTIATE_TEST_SUITE_P(Devices, ConfigMissingDriveTest, ::testing::Values(
	MissingDriveCase{"/dev/cdroms/none", "No DVD/CD drive found in /dev/cdroms/none !!!!"},
	MissingDriveCase{"", "No DVD/CD drive found in  !!!!"}));

TEST_F(ConfigTest, NewTitleFolderRebuildsTheListUnderTheOldTitle)
{
	// The old folder holds a title the rebuilt list must no longer show.
	makeDirs("/hdd/films/Oldfilm/VIDEO_TS");
	makeDvdFolder("/hdd/new/Newfilm");
	// Four DOWNs move from the device field past the two path fields and the list onto the movie
	// path field; OK starts editing it.
	std::vector<std::string> keys = {"DOWN", "DOWN", "DOWN", "DOWN", "OK"};
	// One BACKSPACE per character of "/hdd/films" (10) empties the field before the new path is
	// typed.
	for (size_t i = 0; i < std::string("/hdd/films").size(); i++)
		keys.push_back("BACKSPACE");
	keys.insert(keys.end(), {"text \"/hdd/new\"", "OK", "RED", "wait \"Newfilm\"", "EXIT"});
	RunResult r = runConfig(keys);
	EXPECT_FALSE(r.scriptFailed);
	EXPECT_EQ(moviepath, "/hdd/new");
	std::string screen = r.screenWith("Newfilm");
	// Once Newfilm shows, "/hdd/films" is still on screen while Oldfilm is gone; the stored
	// moviepath is the new one.
	EXPECT_NE(screen.find("/hdd/films"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("Oldfilm"), std::string::npos) << screen;
	EXPECT_NE(storeText().find("/movora/settings/moviepath=/hdd/new"), std::string::npos);
}
}
