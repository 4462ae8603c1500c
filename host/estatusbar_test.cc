/*
 * Moves the focus through a text field and a menu list, and after each key checks both the bar's
 * text and the rendered screen.
 */
#include "estatusbar.h"

#include <gtest/gtest.h>

#include "elistbox.h"
#include "etextinputfield.h"
#include "ewindow.h"
#include "gui_test.h"

using eStatusBarTest = GuiTest;

TEST_F(eStatusBarTest, ShowsTheHelpOfWhatHasTheFocus)
{
	eWindow w;
	w.move(ePoint(0, 0));
	w.cresize(eSize(400, 96));
	eTextInputField *field = new eTextInputField(&w);
	field->resize(eSize(400, 16));
	field->setHelpText("field help");
	field->editHelpText = "press ok to save";
	eListBox<eListBoxEntryMenu> *menu = new eListBox<eListBoxEntryMenu>(&w);
	menu->move(ePoint(0, 16));
	menu->resize(eSize(400, 32));
	new eListBoxEntryMenu(menu, "One", "row one help");
	new eListBoxEntryMenu(menu, "Two", "row two help");
	eStatusBar *bar = new eStatusBar(&w);
	bar->move(ePoint(0, 64));
	bar->resize(eSize(400, 32));
	w.show();

	// Key 0 sends nothing. The first OK starts the edit and the second ends it. The first DOWN is
	// unused by the field, so the window moves the focus to the list, and the second DOWN moves
	// the list to row two.
	struct Step
	{
		int key;
		const char *text;
	} steps[] = {
		{0, "field help"},       {KEY_OK, "press ok to save"}, {KEY_OK, "field help"},
		{KEY_DOWN, "row one help"}, {KEY_DOWN, "row two help"},
	};
	for (const Step &s : steps)
	{
		if (s.key)
			HostApp::getInstance()->deliverKey(s.key);
		EXPECT_EQ(s.text, bar->currentText());
		EXPECT_TRUE(HostApp::getInstance()->render().contains(s.text)) << s.text;
	}
	// Once the list has help of its own, that help replaces the current row's.
	menu->setHelpText("list help");
	EXPECT_EQ("list help", bar->currentText());
	w.hide();
}
