#include <gtest/gtest.h>

#include "viewport.h"

TEST(Viewport, PlacesOneAxis)
{
	struct Case
	{
		const char *what;
		int origin, length, view, c0, c1, f0, f1, want;
	} cases[] = {
		{"the view covers the screen", 5, 36, 36, 0, 36, 30, 31, 0},
		{"first view: the windows' start", -1, 36, 23, 4, 36, -1, -1, 4},
		{"first view shows the focus", -1, 36, 23, 0, 36, 32, 33, 10},
		{"focus in sight: the view stays", 4, 36, 23, 0, 36, 10, 11, 4},
		{"focus below: just enough down", 0, 36, 23, 0, 36, 25, 26, 3},
		{"focus above: just enough up", 10, 36, 23, 0, 36, 3, 4, 3},
		{"focus taller than the view: its start", 0, 36, 23, 0, 36, 5, 35, 5},
		{"a window that fits stays whole", 0, 90, 80, 20, 70, -1, -1, 0},
		{"a window that fits, pushed back in", 15, 90, 80, 2, 70, -1, -1, 2},
		{"a window at the right edge", 0, 90, 80, 30, 90, -1, -1, 10},
		{"never past the screen's end", 30, 36, 23, 0, 36, 35, 36, 13},
		{"never before its start", -1, 90, 80, 0, 10, -1, -1, 0},
		{"nothing drawn", -1, 36, 23, 36, 0, 36, 0, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Viewport::place(c.origin, c.length, c.view, c.c0, c.c1, c.f0, c.f1), c.want) << c.what;
}

// A screen-filling window with a list whose highlighted row moves down:
// the view follows the row and tells where the window is cut.
TEST(Viewport, FollowsTheHighlightedRow)
{
	Screen screen;
	for (int r = 0; r < Screen::rows; ++r)
		for (int c = 0; c < Screen::cols; ++c)
			screen.at(c, r).bg = Colour::Window;
	Viewport view;
	struct Step
	{
		int row, top;
		bool cutTop, cutBottom;
	} steps[] = {{2, 0, false, true}, {22, 0, false, true}, {23, 1, true, true}, {35, 13, true, false},
	             {20, 13, true, false}, {0, 0, false, true}};
	int last = -1;
	for (const Step &s : steps)
	{
		if (last >= 0)
			for (int c = 5; c < 60; ++c)
				screen.at(c, last).bg = Colour::Window;
		for (int c = 5; c < 60; ++c)
			screen.at(c, s.row).bg = Colour::Highlight;
		last = s.row;
		view.follow(screen, 80, 23);
		EXPECT_EQ(view.top(), s.top) << "row " << s.row;
		EXPECT_EQ(view.cutTop(), s.cutTop) << "row " << s.row;
		EXPECT_EQ(view.cutBottom(), s.cutBottom) << "row " << s.row;
		EXPECT_EQ(view.left(), 0) << "row " << s.row;
		EXPECT_TRUE(view.cutRight());
		EXPECT_FALSE(view.cutLeft());
		EXPECT_EQ(view.rows(), 23);
		EXPECT_EQ(view.cols(), 80);
	}
	// A terminal as large as the screen: nothing is cut.
	view.follow(screen, 200, 60);
	EXPECT_EQ(view.top(), 0);
	EXPECT_EQ(view.cols(), Screen::cols);
	EXPECT_FALSE(view.cutTop() || view.cutBottom() || view.cutLeft() || view.cutRight());
}

// The focus is the focused widget: a button without highlighted cells is
// followed, and a highlighted row of another widget is not.
TEST(Viewport, FollowsTheFocusedWidget)
{
	Screen screen;
	for (int r = 2; r < 34; ++r)
		for (int c = 0; c < Screen::cols; ++c)
			screen.at(c, r).bg = Colour::Window;
	for (int c = 5; c < 60; ++c)
		screen.at(c, 4).bg = Colour::Highlight;  // an unfocused list's row
	Viewport view;
	const int cw = Screen::cellWidth, ch = Screen::cellHeight;
	view.follow(screen, 80, 23, eRect(10 * cw, 30 * ch, 12 * cw, ch));  // a button
	EXPECT_EQ(view.top(), 31 - 23);
	EXPECT_TRUE(view.cutTop());
	EXPECT_TRUE(view.cutBottom());
	// Focus on the list: its highlighted row, not the whole list.
	view.follow(screen, 80, 23, eRect(0, 3 * ch, 60 * cw, 30 * ch));
	EXPECT_EQ(view.top(), 4);
	// A window that fits is whole in sight, the focus aside.
	Screen small;
	for (int r = 10; r < 20; ++r)
		for (int c = 20; c < 50; ++c)
			small.at(c, r).bg = Colour::Window;
	view.follow(small, 80, 23, eRect(21 * cw, 18 * ch, 8 * cw, ch));
	EXPECT_LE(view.top(), 10);
	EXPECT_GE(view.top() + 23, 20);
	EXPECT_FALSE(view.cutTop() || view.cutBottom() || view.cutLeft() || view.cutRight());
}

// A list holds the focus and the window's buttons lie below the view:
// panning shows them and holds until the focus moves, which the view
// then follows again.
TEST(Viewport, PansByHandUntilTheFocusMoves)
{
	Screen screen;
	for (int r = 2; r < 34; ++r)
		for (int c = 0; c < Screen::cols; ++c)
			screen.at(c, r).bg = Colour::Window;
	auto highlight = [&](int row, Colour colour) {
		for (int c = 5; c < 60; ++c)
			screen.at(c, row).bg = colour;
	};
	highlight(4, Colour::Highlight);
	Viewport view;
	view.follow(screen, 80, 23);
	EXPECT_EQ(view.top(), 2);
	view.pan(22);
	EXPECT_EQ(view.top(), 34 - 23) << "no further than the windows' foot";
	EXPECT_TRUE(view.cutTop());
	EXPECT_FALSE(view.cutBottom());
	view.follow(screen, 80, 23);
	EXPECT_EQ(view.top(), 11) << "a redraw with the focus unmoved keeps the view";
	view.pan(-100);
	EXPECT_EQ(view.top(), 2) << "no further than the windows' top";
	view.pan(5);
	highlight(4, Colour::Window);
	highlight(5, Colour::Highlight);
	view.follow(screen, 80, 23);
	EXPECT_EQ(view.top(), 5) << "the focus moved: the view follows it again";
}
