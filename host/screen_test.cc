/*
 * Tests the wrapping rule of layoutText and the character count of textColumns on tables of cases,
 * a large text, the extent of eLabel, and a window rendered into the cell grid, compared as text
 * and by cell colours.
 */
#include "screen.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ebutton.h"
#include "elabel.h"
#include "ewindow.h"
#include "gui_test.h"

struct LayoutCase
{
	const char *text;
	int cols;
	std::vector<std::string> lines;
};

TEST(LayoutTextTest, BreaksWrapsAndCuts)
{
	// "hello world" at 8 columns: 'r' arrives with 8 counted, so the line breaks at the blank and
	// "wo" carries down.
	const LayoutCase cases[] = {
		{"", 10, {}},
		{"abc", 10, {"abc"}},
		{"a\nb", 10, {"a", "b"}},
		{"a\n", 10, {"a"}},
		{"\n", 10, {""}},
		{"a\n\nb", 10, {"a", "", "b"}},
		{"hello world", 5, {"hello", "world"}},
		{"hello world", 8, {"hello", "world"}},
		{"one two three", 7, {"one two", "three"}},
		{"abcdefghij", 4, {"abcd", "efgh", "ij"}},
		{"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
		{" max", 8, {" max"}},
		{"\xc3\xa4\xc3\xb6\xc3\xbc \xc3\xa4\xc3\xb6\xc3\xbc", 3, {"\xc3\xa4\xc3\xb6\xc3\xbc", "\xc3\xa4\xc3\xb6\xc3\xbc"}},
		{"x y z", 0, {"x y z"}},
		{"\xff\xfe ab", 2, {"\xff\xfe", "ab"}}, // bytes that are not UTF-8 count one each
	};
	for (const LayoutCase &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.lines, layoutText(c.text, c.cols));
	}
	// With maxLines 2 the loop stops after "cd" and nothing more is added.
	EXPECT_EQ(std::vector<std::string>({"ab", "cd"}), layoutText("ab cd ef gh", 2, 2));
}

TEST(LayoutTextTest, ColumnsCountCharacters)
{
	EXPECT_EQ(0u, textColumns(""));
	EXPECT_EQ(3u, textColumns("abc"));
	EXPECT_EQ(2u, textColumns("\xc3\xa4\xe2\x94\x80"));
}

// A large chunk, as the job window measures it on every output chunk, lays
// out to the expected number of lines.
TEST(LayoutTextTest, LargeTextLaysOutWhole)
{
	std::string text;
	for (int i = 0; i < 4096; ++i)
		text += "0123456789abcde\n";
	std::string word(64 * 1024, 'w');
	// 4096 lines of 15 characters fit 66 columns; 65536 blank-free characters cut at 64 give 65536
	// / 64 = 1024 lines.
	EXPECT_EQ(4096u, layoutText(text, 66).size());
	EXPECT_EQ(1024u, layoutText(word, 64).size());
}

using eLabelTest = GuiTest;

TEST_F(eLabelTest, ExtendIsTheWrappedTextSize)
{
	// "hello world foo" at 80 pixels, 10 columns, wraps to "hello" and "world foo": 9 × 8 = 72
	// wide, 2 × 16 = 32 high.
	struct Case
	{
		const char *text;
		int width;
		eSize extent;
	} cases[] = {
		{"", 80, eSize(0, 0)},
		{"hello", 80, eSize(40, 16)},
		{"hello world foo", 80, eSize(72, 32)},
		{"a\nbb\nccc\n", 80, eSize(24, 48)},
		{"abcdefghijklmnopqrst", 84, eSize(80, 32)}, // 10 columns: the word is cut
	};
	eWindow w;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		eLabel *label = new eLabel(&w);
		label->resize(eSize(c.width, 16));
		label->setText(c.text);
		EXPECT_EQ(c.extent, label->getExtend());
		delete label;
	}
	EXPECT_TRUE(w.getChildren().empty());
}

using ScreenTest = GuiTest;

TEST_F(ScreenTest, SmallWindowDrawsFrameTitleAndChildren)
{
	eWindow w;
	w.setText("Demo");
	w.cresize(eSize(160, 64));
	w.move(ePoint(8, 16));
	eLabel *label = new eLabel(&w);
	label->move(ePoint(0, 0));
	label->resize(eSize(160, 32));
	label->setText("Hello there, small screen");
	eLabel *hidden = new eLabel(&w);
	hidden->move(ePoint(0, 32));
	hidden->resize(eSize(160, 16));
	hidden->setText("not shown");
	hidden->hide();
	eButton *ok = new eButton(&w);
	ok->move(ePoint(0, 48));
	ok->resize(eSize(160, 16));
	ok->setShortcut("red");
	ok->setText("OK");
	w.show();
	ASSERT_EQ(ok, w.getFocus());
	Screen screen = HostApp::getInstance()->render();
	// The window at (8, 16) starts at cell (1, 1); its 160x64 client gives 20 columns and 4 rows
	// inside the frame, the hidden label leaving a blank row.
	std::string expected = "\n"
	                       " ┌ Demo ──────────────┐\n"
	                       " │Hello there, small  │\n"
	                       " │screen              │\n"
	                       " │                    │\n"
	                       " │        [OK]        │\n"
	                       " └────────────────────┘\n";
	EXPECT_EQ(expected, screen.text().substr(0, expected.size()));
	// Column 10 of row 5 is the button's '[', row 1 column 3 the title's first letter.
	EXPECT_EQ(Colour::Red, screen.at(10, 5).fg);
	EXPECT_EQ(Colour::Title, screen.at(3, 1).fg);
	std::string text = screen.text();
	// 36 rows joined by newlines give 35; hidden, the window leaves all of them empty.
	EXPECT_EQ(35, std::count(text.begin(), text.end(), '\n'));
	w.hide();
	EXPECT_EQ(std::string(35, '\n'), HostApp::getInstance()->screenText());
}
