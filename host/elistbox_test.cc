/*
 * Tests the list through key presses on a typed eListBox of text rows inside a window. The fixture
 * makes a list three 16-pixel rows high, records every selected signal in chosen, and gives the
 * list the focus; its helpers create rows that append themselves. The cases cover which row
 * becomes current, stepping and paging over separators, OK with and without rows, the order of a
 * menu row's signals, the flagLeftRight mode, deleting the current row, and drawing only the
 * visible window.
 */
#include "elistbox.h"

#include <gtest/gtest.h>

#include "ewindow.h"
#include "gui_test.h"

namespace
{

class eListBoxTest : public GuiTest
{
protected:
	void SetUp() override
	{
		GuiTest::SetUp();
		list = new eListBox<eListBoxEntryText>(&window);
		// Three rows of 16 pixels, so visibleRows is 3 and a page moves up to 3 rows.
		list->resize(eSize(200, 3 * 16));
		list->selected.connect([this](eListBoxEntryText *row) { chosen.push_back(row); });
		// The focus matters: redrawWidget marks the current row only while the list has it.
		window.setFocus(list);
	}
	// Rows append themselves in order, so each call adds one row at the end.
	eListBoxEntryText *row(const char *text) { return new eListBoxEntryText(list, text); }
	// A separator is not selectable and draws as a line.
	void separator() { new eListBoxEntrySeparator(list, 0); }
	int key(int k) { return list->keyDown(k); }

	eWindow window;
	eListBox<eListBoxEntryText> *list;
	std::vector<eListBoxEntryText *> chosen;
};

} // namespace

TEST_F(eListBoxTest, FirstSelectableRowBecomesCurrentAndClearLeavesNone)
{
	// An empty list, and one holding only a separator, have no current row.
	EXPECT_EQ(nullptr, list->getCurrent());
	separator();
	EXPECT_EQ(-1, list->currentIndex());
	eListBoxEntryText *a = row("a");
	row("b");
	EXPECT_EQ(a, list->getCurrent());
	list->clearList();
	EXPECT_EQ(0, list->getCount());
	EXPECT_EQ(-1, list->currentIndex());
	// After clearList, the next selectable row appended becomes current again.
	eListBoxEntryText *c = row("c");
	EXPECT_EQ(c, list->getCurrent());
}

TEST_F(eListBoxTest, UpDownSkipSeparatorsAndStayOnTheList)
{
	eListBoxEntryText *a = row("a");
	separator();
	separator();
	eListBoxEntryText *b = row("b");
	eListBoxEntryText *c = row("c");
	std::vector<eListBoxEntryText *> changes;
	// Changes are recorded to show that a key leaving the current row unchanged, as at either end,
	// sends no signal.
	list->selchanged.connect([&](eListBoxEntryText *r) { changes.push_back(r); });
	struct Step
	{
		int key;
		eListBoxEntryText *current;
	} steps[] = {{KEY_DOWN, b}, {KEY_DOWN, c}, {KEY_DOWN, c}, {KEY_UP, b}, {KEY_UP, a}, {KEY_UP, a},
	             {KEY_RIGHT, b}, {KEY_RIGHT, c}, {KEY_LEFT, b}, {KEY_LEFT, a}};
	// A page (three rows here) goes as far as it can without leaving the
	// rows it spans, or to the next row when it spans only separators.
	for (const Step &s : steps)
	{
		EXPECT_EQ(1, key(s.key)) << s.key;
		EXPECT_EQ(s.current, list->getCurrent()) << s.key;
	}
	// Eight changes for ten keys, because the two presses at an end emit nothing.
	EXPECT_EQ(std::vector<eListBoxEntryText *>({b, c, b, a, b, c, b, a}), changes);
}

TEST_F(eListBoxTest, OkSelectsTheCurrentRowOrNullOnAnEmptyList)
{
	// OK on an empty list is still handled and signals null.
	EXPECT_EQ(1, key(KEY_OK));
	row("a");
	eListBoxEntryText *b = row("b");
	// Moves to b, so the second chosen entry is b.
	key(KEY_DOWN);
	key(KEY_OK);
	EXPECT_EQ(std::vector<eListBoxEntryText *>({nullptr, b}), chosen);
}

TEST_F(eListBoxTest, MenuRowSignalsBeforeTheList)
{
	eListBox<eListBoxEntryMenu> menu(&window);
	std::vector<std::string> order;
	eListBoxEntryMenu *m = new eListBoxEntryMenu(&menu, "Mount", "help");
	m->selected.connect([&] { order.push_back("row"); });
	menu.selected.connect([&](eListBoxEntryMenu *r) { order.push_back(r == m ? "list" : "list?"); });
	// The menu list casts the current row to the menu type, so r compares equal to m.
	menu.keyDown(KEY_OK);
	EXPECT_EQ(std::vector<std::string>({"row", "list"}), order);
}

TEST_F(eListBoxTest, LeftRightFlagMovesRowsAndLeavesUpDownToTheWindow)
{
	list->setFlags(eListBoxBase::flagLeftRight);
	eListBoxEntryText *a = row("a");
	eListBoxEntryText *b = row("b");
	// With the flag, the list declines UP and DOWN, so the current row stays on a.
	EXPECT_EQ(0, key(KEY_DOWN));
	EXPECT_EQ(0, key(KEY_UP));
	EXPECT_EQ(a, list->getCurrent());
	EXPECT_EQ(1, key(KEY_RIGHT));
	EXPECT_EQ(b, list->getCurrent());
	EXPECT_EQ(1, key(KEY_LEFT));
	EXPECT_EQ(a, list->getCurrent());
}

TEST_F(eListBoxTest, DeletedCurrentRowPassesOnToItsNeighbour)
{
	eListBoxEntryText *a = row("a");
	eListBoxEntryText *b = row("b");
	eListBoxEntryText *c = row("c");
	key(KEY_DOWN);
	// b is current, so deleting it passes current to c after it; deleting c, the last row, then
	// falls back to a before it.
	delete b;
	EXPECT_EQ(c, list->getCurrent());
	delete c;
	EXPECT_EQ(a, list->getCurrent());
	delete a;
	EXPECT_EQ(nullptr, list->getCurrent());
	EXPECT_EQ(0, list->getCount());
}

TEST_F(eListBoxTest, DrawsOnlyTheVisibleRowsWithTheCurrentMarked)
{
	window.move(ePoint(0, 0));
	// A 48-pixel client height shows three rows of 16 each.
	window.cresize(eSize(200, 48));
	list->move(ePoint(0, 0));
	for (const char *t : {"r0", "r1", "r2", "r3", "r4"})
		row(t);
	separator();
	// Four DOWNs move from r0 to r4, so keepVisible sets top to 4 minus 3 plus 1, which is 2.
	for (int i = 0; i < 4; ++i)
		key(KEY_DOWN);
	EXPECT_EQ(2, list->topIndex());
	window.show();
	std::string text = HostApp::getInstance()->screenText();
	EXPECT_EQ(std::string::npos, text.find("r1"));
	// Column 0 of each row is the marker column: blank for r2 and r3, and > for the current r4.
	EXPECT_NE(std::string::npos, text.find("│ r2"));
	EXPECT_NE(std::string::npos, text.find("│ r3"));
	EXPECT_NE(std::string::npos, text.find("│>r4"));
	// Without the focus nothing is marked.
	window.setFocus(0);
	EXPECT_EQ(std::string::npos, HostApp::getInstance()->screenText().find(">"));
	window.hide();
}
