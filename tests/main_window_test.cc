// The main window: what the viewer sees, where it sits, and how it is left.

#include <memory>
#include <string>
#include <vector>

#include <ebutton.h>
#include <elabel.h>
#include <estatusbar.h>
#include <hostapp.h>

#include "harness.h"
#include "movora_view.h"

// Readable geometry in failure messages.
static void PrintTo(const ePoint &p, std::ostream *os) { *os << "(" << p.x << ", " << p.y << ")"; }
static void PrintTo(const eSize &s, std::ostream *os) { *os << s.w << "x" << s.h; }

namespace
{
class MainWindowTest : public BoxTest
{
};

TEST_F(MainWindowTest, ShowsTitleLabelButtonsAndStatusAndExitReturnsZero)
{
	RunResult run = runMovora({"wait \"Movie List of /hdd/dvd ..\" 5", "EXIT"});
	EXPECT_FALSE(run.scriptFailed);
	EXPECT_EQ(run.result, 0);
	const std::string screen = run.screenWith("Movie List of /hdd/dvd ..");
	for (const char *text : {"Movora 0.51", "Delete", "Copy DVD", "Burn DVD", "Config",
	                         "move up/down to select Movie and press OK to play"})
		EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
	EXPECT_NE(journalIndex("show \"Movora 0.51\""), -1);
	EXPECT_NE(journalIndex("hide \"Movora 0.51\""), -1);
	EXPECT_TRUE(HostApp::getInstance()->windows().empty());
}

TEST_F(MainWindowTest, LayoutFocusAndHelp)
{
	movora_View view;
	EXPECT_EQ(view.getText(), "Movora 0.51");
	EXPECT_EQ(view.getClientSize(), eSize(580, 440));
	EXPECT_EQ(view.getHelpID(), 82);
	EXPECT_EQ(view.getFocus(), view.list());

	const std::vector<eWidget *> &children = view.getChildren();
	ASSERT_EQ(children.size(), 7u);

	eLabel *title = dynamic_cast<eLabel *>(children[0]);
	ASSERT_TRUE(title);
	EXPECT_EQ(title->getText(), "Movie List of /hdd/dvd ..");
	EXPECT_EQ(title->getPosition(), ePoint(10, 5));
	EXPECT_EQ(title->getSize(), eSize(560, 25));

	ASSERT_EQ(children[1], view.list());
	EXPECT_EQ(view.list()->getPosition(), ePoint(10, 35));
	EXPECT_EQ(view.list()->getSize(), eSize(560, 315));
	EXPECT_TRUE(view.list()->hasDeco());
	EXPECT_EQ(view.list()->getHelpText(), "move up/down to select Movie and press OK to play");

	const struct { int x; const char *colour, *caption, *help; } buttons[] = {
		{10, "red", "Delete", "delete movie or iso from drive"},
		{155, "green", "Copy DVD", "Copy DVD 2 HDD"},
		{300, "yellow", "Burn DVD", "Burn as Movie-DVD"},
		{445, "blue", "Config", "Enter Config Menu"},
	};
	for (int i = 0; i < 4; ++i)
	{
		eButton *button = dynamic_cast<eButton *>(children[2 + i]);
		ASSERT_TRUE(button) << i;
		EXPECT_EQ(button->getPosition(), ePoint(buttons[i].x, 355)) << buttons[i].caption;
		EXPECT_EQ(button->getSize(), eSize(125, 35)) << buttons[i].caption;
		EXPECT_EQ(button->getShortcut(), buttons[i].colour);
		EXPECT_EQ(button->getShortcutPixmap(), buttons[i].colour);
		EXPECT_TRUE(button->hasDeco()) << buttons[i].caption;
		EXPECT_EQ(button->getText(), buttons[i].caption);
		EXPECT_EQ(button->getHelpText(), buttons[i].help);
	}

	eStatusBar *status = dynamic_cast<eStatusBar *>(children[6]);
	ASSERT_TRUE(status);
	EXPECT_EQ(status->getPosition(), ePoint(10, 395));
	EXPECT_EQ(status->getSize(), eSize(560, 40));
	EXPECT_EQ(status->currentText(), "move up/down to select Movie and press OK to play");
}

TEST_F(MainWindowTest, BlueHidesTheWindowUntilTheListIsRebuilt)
{
	makeDvdFolder("/hdd/dvd/Before");
	RunResult run = runMovora({"wait \"Before\" 5", "BLUE", "EXIT", "wait \"Movie List of\" 5", "EXIT"});
	EXPECT_EQ(run.result, 0);
	EXPECT_FALSE(run.scriptFailed);
	// Both windows are titled "Movora 0.51": told apart by their order. Main
	// hides, the configuration window shows, runs and hides, the list is
	// rebuilt, then main shows again (a window shown twice is journaled
	// once, so a main window never hidden would miss its second "show").
	const int blue = journalIndex("key BLUE");
	ASSERT_GE(blue, 0);
	EXPECT_EQ(linesStarting(journal(), {"show ", "hide ", "exec end ", "debug [Calcina] found: "}, blue),
	          (std::vector<std::string>{
		"hide \"Movora 0.51\"",
		"show \"Movora 0.51\"",
		"exec end \"Movora 0.51\" result=-1",
		"hide \"Movora 0.51\"",
		"debug [Calcina] found: Before - is dir: 1 - is file: 0",
		"show \"Movora 0.51\"",
		"exec end \"Movora 0.51\" result=-1",  // the last EXIT leaves main
		"hide \"Movora 0.51\"",
	}));
	// ... and by what they show: while the configuration window is open the
	// main window's list is not on the screen.
	ASSERT_EQ(run.screens.size(), 5u);
	EXPECT_NE(run.screens[1].find("Enter the Device of your DVD-R:"), std::string::npos) << run.screens[1];
	EXPECT_EQ(run.screens[1].find("Movie List of"), std::string::npos) << run.screens[1];
	// Back with the focus on the list: the status bar shows its help.
	EXPECT_NE(run.screens[3].find("move up/down to select Movie and press OK to play"), std::string::npos)
		<< run.screens[3];
}

// A title deleted behind the list's back (here by the player itself, on the
// first play) keeps its row until the list is rebuilt; OK on it hands the
// path to the player all the same, and everything comes back as after any
// playback.
TEST_F(MainWindowTest, ATitleDeletedBehindTheListsBackIsStillPassedToThePlayer)
{
	makeDvdFolder("/hdd/dvd/Gone Film");
	writeFile("/var/dvd/vobplay",
	          "#!/bin/sh\n"
	          "if [ -e \"$1\" ]; then there=present; else there=missing; fi\n"
	          "echo \"player vobplay [$1] $there\" >> \"$STBHOST_JOURNAL\"\n"
	          "rm -rf \"$1\"\n",
	          0755);
	RunResult run = runMovora({"wait \"Gone Film\" 5", "OK", "wait \"Movie List of\" 5", "OK",
	                           "wait \"Movie List of\" 5", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_EQ(linesStarting(journal(), {"player vobplay"}),
	          (std::vector<std::string>{"player vobplay [/hdd/dvd/Gone Film] present",
	                                    "player vobplay [/hdd/dvd/Gone Film] missing"}));
	EXPECT_EQ(linesStarting(journal(), {"debug [movora] selected : "}),
	          (std::vector<std::string>{"debug [movora] selected : /hdd/dvd/Gone\\ Film ",
	                                    "debug [movora] selected : /hdd/dvd/Gone\\ Film "}));
	EXPECT_FALSE(exists("/tmp/dvdcss"));
	EXPECT_EQ(linesStarting(journal(), {"show \"Movora 0.51\""}).size(), 3u);
}
}
