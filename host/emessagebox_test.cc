/*
 * Runs message boxes with scripted keys and checks the result of exec, the one journal line
 * written per run, wrapping of long text inside the screen, and the timeout.
 */
#include "emessagebox.h"

#include <gtest/gtest.h>

#include "gui_test.h"

using eMessageBoxTest = GuiTest;

TEST_F(eMessageBoxTest, RunIsJournaledAndOkOrExitLeaveIt)
{
	struct Case
	{
		int flags;
		const char *key;
		int result;
		const char *line;
	} cases[] = {
		{1, "OK", 1, "messagebox \"Caption\" \"Some text\" flags=0x1"},
		{0x11, "EXIT", -1, "messagebox \"Caption\" \"Some text\" flags=0x11"},
		{0x81, "OK", 1, "messagebox \"Caption\" \"Some text\" flags=0x81"},
	};
	for (const Case &c : cases)
	{
		// Cleared for each case so journalOf sees only that run's line.
		Journal::clear();
		eMessageBox box("Some text", "Caption", c.flags, 1, 0);
		int result = 0;
		drive({"wait \"Some text\"", c.key}, [&] {
			box.show();
			result = box.exec();
			box.hide();
		});
		EXPECT_EQ(c.result, result);
		EXPECT_EQ(std::vector<std::string>({c.line}), journalOf({"messagebox"}));
	}
}

TEST_F(eMessageBoxTest, LongTextWrapsInsideTheScreen)
{
	std::string text;
	for (int i = 0; i < 30; ++i)
		text += "word" + std::to_string(i) + " ";
	eMessageBox box(text, "Long");
	EXPECT_LE(box.getClientSize().w, 560);
	EXPECT_GT(box.getClientSize().h, 32);
	box.show();
	Screen screen = HostApp::getInstance()->render();
	box.hide();
	EXPECT_TRUE(screen.contains("word0 "));
	EXPECT_TRUE(screen.contains("word29"));
	EXPECT_TRUE(screen.contains("[OK]"));
	EXPECT_GE(box.getPosition().x, 0);
	EXPECT_LE(box.getPosition().x + box.getSize().w, Screen::width);
}

TEST_F(eMessageBoxTest, TimeoutLeavesTheBoxByItself)
{
	eMessageBox box("Soon gone", "Timed", 1, 1, 1);
	box.show();
	// A one-second timeout ends exec with 0 without any key.
	EXPECT_EQ(0, box.exec());
	box.hide();
}
