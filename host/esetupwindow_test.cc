/*
 * Checks the setup window's size, focus and first drawing, then drives keys through a modal run to
 * see that menu rows fire on OK and that EXIT closes the window.
 */
#include "esetupwindow.h"

#include <gtest/gtest.h>

#include "gui_test.h"
#include "eskin.h"

using eSetupWindowTest = GuiTest;

TEST_F(eSetupWindowTest, MenuRowsFireOnOkAndExitCloses)
{
	std::vector<std::string> fired;
	int result = 0;
	{
		eSetupWindow w("Extras", 9, 400);
		// Nine 16-pixel rows, the 16-pixel gap and the 32-pixel status bar add up to 192.
		EXPECT_EQ(eSize(400, 9 * 16 + 16 + 32), w.getClientSize());
		EXPECT_EQ(&w.list, w.getFocus());
		auto row = [&](const char *text, const char *help) {
			eListBoxEntryMenu *r = new eListBoxEntryMenu(&w.list, text, help);
			r->selected.connect([&fired, text] { fired.push_back(text); });
		};
		row("Mount", "Mount help");
		new eListBoxEntrySeparator(&w.list, eSkin::getActive()->queryImage("listbox.separator"), 0, true);
		row("Eject", "Eject help");
		w.show();
		Screen screen = HostApp::getInstance()->render();
		w.hide();
		EXPECT_TRUE(screen.contains(">Mount")) << screen.text();
		EXPECT_TRUE(screen.contains("│──────")) << screen.text();
		EXPECT_TRUE(screen.contains("Mount help")) << screen.text();
		// OK fires Mount, DOWN passes the separator to Eject (waiting until its help shows), OK
		// fires Eject, and EXIT rejects, so exec returns -1.
		drive({"OK", "DOWN", "wait \"Eject help\"", "OK", "EXIT"}, [&] {
			w.show();
			result = w.exec();
			w.hide();
		});
	}
	EXPECT_EQ(-1, result);
	EXPECT_EQ(std::vector<std::string>({"Mount", "Eject"}), fired);
}
