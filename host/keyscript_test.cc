/*
 * Tests KeyScript against real modal windows of the host GUI. Dialog and Stubborn open windows
 * with exec(), and HostApp::setKeyScript attaches a script so that the host runs one step per loop
 * round. The tests check several things: that parsing rejects bad lines and names the line, that a
 * sleep delays the next step while the loop's timers still fire, and that onStep reports each step
 * with the screen it produced. They also check that a timed-out wait and windows left open become
 * errors without stopping the run. Each test detaches the script before checking, which flushes
 * the last step's report; keysOfLine is checked on its own, without a GUI.
 */
#include "keyscript.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ebase.h"
#include "ebutton.h"
#include "elabel.h"
#include "ewindow.h"
#include "gui_test.h"
#include "hostapp.h"

namespace
{

// A titled window with a label; green opens `next` modally when set.
struct Dialog : eWindow
{
	eWindow *next = 0;
	int nextResult = 0;
	explicit Dialog(const char *title)
	{
		setText(title);
		cresize(eSize(240, 48));
		valign();
		eLabel *label = new eLabel(this);
		label->resize(eSize(240, 16));
		label->setText(std::string("inside ") + title);
		eButton *green = new eButton(this);
		green->move(ePoint(0, 32));
		green->resize(eSize(80, 16));
		green->setShortcut("green");
		// Green runs the next window's exec() inside this window's exec(), so the script drives a
		// nested modal loop; nextResult keeps how the inner window ended.
		green->selected.connect([this] {
			if (!next)
				return;
			next->show();
			nextResult = next->exec();
			next->hide();
		});
	}
	int run()
	{
		show();
		int r = exec();
		hide();
		return r;
	}
};

// Swallows EXIT, so only the script's last resort can close it.
struct Stubborn : Dialog
{
	Stubborn() : Dialog("Stubborn") {}
	int eventFilter(const eWidgetEvent &e) override
	{
		return e.type == eWidgetEvent::keyDown && e.parameter == KEY_EXIT;
	}
};

} // namespace

using KeyScriptTest = GuiTest;

TEST_F(KeyScriptTest, RejectsBadLines)
{
	for (const char *line : {"FOO", "OK extra", "text noquote", "text \"open", "wait \"x\" soon", "text \"a\" 3",
	                         "sleep", "sleep soon", "sleep -1", "sleep 2 3", "sleep 1e9"})
	{
		KeyScript script;
		std::string error;
		EXPECT_FALSE(script.parse(std::string("OK\n") + line + "\n", &error)) << line;
		EXPECT_NE(std::string::npos, error.find("line 2")) << error;
	}
	KeyScript good;
	std::string error;
	// Accepted forms: escaped quotes inside a wait's text, a fractional timeout, padding around a
	// key name, comments and blank lines.
	EXPECT_TRUE(good.parse("# comment\n\n  OK  \nwait \"a \\\"b\\\"\" 2.5\ntext \"x\"\nscreen\n0\nBACKSPACE\nsleep 0.5\n", &error))
		<< error;
}

TEST_F(KeyScriptTest, SleepHoldsTheNextStepForItsTimeWithoutBlockingTheLoop)
{
	Dialog w("Sleepy");
	int result = 0;
	KeyScript script;
	std::string error;
	ASSERT_TRUE(script.parse("sleep 0.3\nEXIT\n", &error)) << error;
	auto start = std::chrono::steady_clock::now();
	double exitAfter = -1;
	double ticked = -1;  // a timer of the loop, due during the sleep
	eTimer timer(eMainloop::getInstance());
	timer.timeout.connect([&] { ticked = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
	// A 100 ms timer falls inside the 0.3 s sleep; ticked coming before exitAfter proves the loop
	// ran during the sleep.
	timer.start(100, true);
	w.show();
	HostApp::getInstance()->setKeyScript(&script);
	// onStep for the sleep arrives at the next step() call, after the sleep is over, so delayMs is
	// then 0 because EXIT is due at once.
	script.onStep = [&](const std::string &step, const std::string &) {
		if (step == "sleep 0.3")
		{
			exitAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			EXPECT_EQ(script.delayMs(), 0) << "the key is due at once";
		}
	};
	result = w.exec();
	w.hide();
	// Detaching flushes the report of the last step.
	HostApp::getInstance()->setKeyScript(0);
	EXPECT_EQ(result, -1) << "EXIT came after the sleep";
	EXPECT_GE(exitAfter, 0.3);
	EXPECT_LT(exitAfter, 2.0);
	EXPECT_GE(ticked, 0.09) << "the loop ran its timer during the sleep";
	EXPECT_LT(ticked, exitAfter);
	EXPECT_TRUE(script.errors().empty());
}

TEST_F(KeyScriptTest, ReportsEveryStepWithTheScreenItBrought)
{
	Dialog outer("Outer"), inner("Inner");
	outer.next = &inner;
	KeyScript script;
	std::string error;
	ASSERT_TRUE(script.parse("wait \"inside Outer\"\nGREEN\nscreen\nEXIT\nEXIT\n", &error)) << error;
	std::vector<std::string> steps, screens;
	script.onStep = [&](const std::string &step, const std::string &screen) {
		steps.push_back(step);
		screens.push_back(screen);
	};
	HostApp::getInstance()->setKeyScript(&script);
	EXPECT_EQ(-1, outer.run());
	HostApp::getInstance()->setKeyScript(0);
	EXPECT_TRUE(script.errors().empty());
	EXPECT_TRUE(script.finished());
	ASSERT_EQ(std::vector<std::string>({"wait \"inside Outer\"", "GREEN", "screen", "EXIT", "EXIT"}), steps);
	EXPECT_NE(std::string::npos, screens[1].find("inside Inner")); // the window GREEN opened
	EXPECT_EQ(std::string::npos, screens[3].find("inside Inner"));
	EXPECT_NE(std::string::npos, screens[3].find("inside Outer"));
	// After the second EXIT no window is shown, and the screen text is 35 empty lines.
	EXPECT_EQ(std::string(35, '\n'), screens[4]);
}

TEST_F(KeyScriptTest, WaitThatTimesOutIsRecordedAndTheScriptGoesOn)
{
	Dialog w("Waiting");
	std::vector<std::string> errors;
	int result = 0;
	// The 0.2 s wait expires, its error is recorded, and EXIT still runs, closing the window with
	// -1.
	drive({"wait \"never shown\" 0.2", "EXIT"}, [&] { result = w.run(); }, &errors);
	EXPECT_EQ(-1, result);
	EXPECT_EQ(std::vector<std::string>({"wait \"never shown\" timed out after 0.2 s"}), errors);
}

TEST_F(KeyScriptTest, WindowsLeftOpenAreUnwoundWithExit)
{
	Dialog outer("Outer"), inner("Inner");
	outer.next = &inner;
	std::vector<std::string> errors;
	int result = 0;
	// The script leaves Inner open; unwinding sends one EXIT for Inner (nextResult -1) and one for
	// Outer, recording the error once.
	drive({"GREEN"}, [&] { result = outer.run(); }, &errors);
	EXPECT_EQ(-1, result);
	EXPECT_EQ(-1, outer.nextResult);
	EXPECT_EQ(std::vector<std::string>({"script ended with windows open"}), errors);
	EXPECT_EQ(std::vector<std::string>({"key GREEN", "key EXIT", "key EXIT"}), journalOf({"key"}));
}

TEST_F(KeyScriptTest, WindowThatIgnoresExitIsClosedAfterFiftyTries)
{
	Stubborn w;
	std::vector<std::string> errors;
	int result = 0;
	// An empty script ends at once; Stubborn swallows every EXIT, so all 50 are sent before
	// closeTopWindow ends exec() with -1.
	drive({}, [&] { result = w.run(); }, &errors);
	EXPECT_EQ(-1, result);
	EXPECT_EQ(std::vector<std::string>({"script ended with windows open"}), errors);
	EXPECT_EQ(50u, journalOf({"key EXIT"}).size());
}

// What a single line sent from outside (the web remote) stands for.
TEST(KeyScriptLine, GivesTheKeysOfOneKeyOrTextAndRefusesAnythingElse)
{
	struct Case { const char *line; bool ok; std::vector<int> keys; };
	const Case cases[] = {
		{"OK", true, {HostApp::keyFromName("OK")}},
		{"  GREEN ", true, {HostApp::keyFromName("GREEN")}},
		{"7", true, {HostApp::keyFromName("7")}},
		{"text \"a\\\"b\"", true, {'a', '"', 'b'}},
		{"text \"\"", true, {}},
		{"ok", false, {}},
		{"OK OK", false, {}},
		{"OK\nEXIT", false, {}},
		{"wait \"Plugins\"", false, {}},
		{"screen", false, {}},
		{"snapshot x.png", false, {}},
		{"text \"open", false, {}},
		{"", false, {}},
		{"# OK", false, {}},
	};
	for (const Case &c : cases)
	{
		// The sentinel -5 makes a success prove that keysOfLine replaces the vector rather than
		// appending to it.
		std::vector<int> keys{-5};
		std::string error;
		EXPECT_EQ(KeyScript::keysOfLine(c.line, &keys, &error), c.ok) << c.line;
		if (c.ok)
		{
			EXPECT_EQ(keys, c.keys) << c.line;
		}
		else
		{
			EXPECT_FALSE(error.empty()) << c.line;
		}
	}
}
