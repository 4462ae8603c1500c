/*
 * Tests modal runs, focus movement, shortcuts and window lifetime under the GuiTest fixture,
 * driving keys through HostApp::deliverKey or a key script and checking the journal. Each test
 * hides or destroys its windows, since TearDown expects none left shown.
 */
#include "ewindow.h"

#include <gtest/gtest.h>

#include "devices.h"
#include "ebutton.h"
#include "elabel.h"
#include "gui_test.h"

namespace
{

// Records the modal-run events it sees; may close itself when the run
// begins, as a window that cannot start its work does.
class Recorder : public eWindow
{
public:
	// closeAtBegin is the close code used when the run begins; zero keeps the window open, so a
	// code of zero cannot be asked for.
	explicit Recorder(const char *title, int closeAtBegin = 0) : closeAtBegin(closeAtBegin)
	{
		setText(title);
		cresize(eSize(200, 100));
		valign();
	}
	int eventHandler(const eWidgetEvent &event) override
	{
		if (event.type == eWidgetEvent::execBegin || event.type == eWidgetEvent::execDone)
		{
			seen.push_back(event.type);
			if (event.type == eWidgetEvent::execBegin && closeAtBegin)
				close(closeAtBegin);
			// These two events never reach eWindow::eventHandler.
			return 1;
		}
		return eWindow::eventHandler(event);
	}
	std::vector<int> seen;
	int closeAtBegin;
};

eButton *colourButton(eWindow *w, const char *colour, int x)
{
	eButton *b = new eButton(w);
	b->move(ePoint(x, 0));
	b->resize(eSize(64, 16));
	b->setShortcut(colour);
	b->setText(colour);
	return b;
}

} // namespace

using eWindowTest = GuiTest;

TEST_F(eWindowTest, ModalRunsNestAndReturnTheirCloseCodes)
{
	Recorder outer("Outer"), inner("Inner");
	int innerResult = 0, outerResult = 0;
	// Colour keys press their buttons wherever the focus is.
	colourButton(&outer, "green", 0)->selected.connect([&] { innerResult = runModal(inner); });
	colourButton(&outer, "red", 80)->selected.connect([&] { outer.close(7); });
	// GREEN runs Inner modally inside Outer's run, the wait holds until Inner's title is on
	// screen, EXIT ends Inner with -1, and RED closes Outer with 7.
	drive({"GREEN", "wait \"Inner\"", "EXIT", "RED"}, [&] { outerResult = runModal(outer); });
	EXPECT_EQ(-1, innerResult);
	EXPECT_EQ(7, outerResult);
	EXPECT_EQ(std::vector<int>({3, 4}), outer.seen);
	EXPECT_EQ(std::vector<int>({3, 4}), inner.seen);
	EXPECT_EQ(std::vector<std::string>({
			  "show \"Outer\"", "exec begin \"Outer\"", "key GREEN", "show \"Inner\"",
			  "exec begin \"Inner\"", "key EXIT", "exec end \"Inner\" result=-1", "hide \"Inner\"",
			  "key RED", "exec end \"Outer\" result=7", "hide \"Outer\"",
		  }),
		  journalOf({"show", "hide", "exec", "key"}));
}

TEST_F(eWindowTest, CloseWhileTheRunBeginsEndsItAtOnce)
{
	// Closing from the execBegin handler ends the run before any key, and the done event is still
	// recorded.
	Recorder w("Self", -1);
	EXPECT_EQ(-1, runModal(w));
	EXPECT_EQ(std::vector<int>({3, 4}), w.seen);
	EXPECT_EQ(std::vector<std::string>({"exec begin \"Self\"", "exec end \"Self\" result=-1"}),
	          journalOf({"exec"}));
}

TEST_F(eWindowTest, UpDownMoveTheFocusOverVisibleFocusableWidgets)
{
	eWindow w;
	new eLabel(&w);                        // not focusable
	eButton *first = colourButton(&w, "", 0);
	eButton *hidden = colourButton(&w, "", 0);
	eButton *last = colourButton(&w, "", 0);
	// The label and the hidden button are skipped, so focus moves only between first and last.
	hidden->hide();
	w.show();
	EXPECT_EQ(first, w.getFocus());
	// Focus does not wrap: DOWN at last and UP at first leave it in place.
	struct Step
	{
		int key;
		eButton *focus;
	} steps[] = {{KEY_DOWN, last}, {KEY_DOWN, last}, {KEY_UP, first}, {KEY_UP, first}};
	for (const Step &s : steps)
	{
		HostApp::getInstance()->deliverKey(s.key);
		EXPECT_EQ(s.focus, w.getFocus());
	}
	EXPECT_TRUE(first->haveFocus());
	w.hide();
}

TEST_F(eWindowTest, ShortcutOfAHiddenButtonDoesNothing)
{
	eWindow w;
	int presses = 0;
	eButton *red = colourButton(&w, "red", 0);
	red->selected.connect([&] { ++presses; });
	w.show();
	// Once hidden, the button ignores the same key, leaving one press.
	HostApp::getInstance()->deliverKey(KEY_RED);
	red->hide();
	HostApp::getInstance()->deliverKey(KEY_RED);
	EXPECT_EQ(1, presses);
	w.hide();
}

TEST_F(eWindowTest, KeysWithoutWindowOrWithLockedRemoteAreDropped)
{
	HostApp::getInstance()->deliverKey(KEY_OK); // nothing shown: logged, no crash
	eWindow w;
	int presses = 0;
	colourButton(&w, "blue", 0)->selected.connect([&] { ++presses; });
	w.show();
	// A locked remote drops the key before any window sees it.
	eRCInput::getInstance()->lock();
	HostApp::getInstance()->deliverKey(KEY_BLUE);
	eRCInput::getInstance()->unlock();
	// A typed byte reaches the window but matches no shortcut.
	HostApp::getInstance()->deliverKey('a');
	EXPECT_EQ(0, presses);
	w.hide();
	EXPECT_EQ(std::vector<std::string>({"key OK", "key dropped BLUE", "key 'a'"}), journalOf({"key"}));
}

TEST_F(eWindowTest, ChildrenDieWithTheWindowAndDestroyedWindowLeavesTheScreen)
{
	bool gone = false;
	struct Watch : eLabel
	{
		bool &gone;
		Watch(eWidget *p, bool &g) : eLabel(p), gone(g) {}
		~Watch() override { gone = true; }
	};
	{
		eWindow w;
		w.setText("Short");
		// Watch is a grandchild, so gone shows that destroying the window deletes deeper
		// descendants too.
		new Watch(new eLabel(&w), gone);
		w.show();
	}
	EXPECT_TRUE(gone);
	// The destroyed window must have left the shown stack without being hidden.
	EXPECT_TRUE(HostApp::getInstance()->windows().empty());
}
