#include "terminal_drawing.h"

#include <algorithm>

#include "ewindow.h"
#include "hostapp.h"
#include "key_map.h"
#include "palette.h"

// Last: curses defines macros (hline, move, KEY_UP, ...) that clash with
// host names. Every host header comes before it.
#include <curses.h>

namespace
{
// The nearest colour of the terminal: the xterm 6x6x6 cube when it has 256
// colours, else one of the eight.
short terminalColour(Colour c)
{
	if (COLORS >= 256)
	{
		return (short)xtermCubeColour(paletteColour(c));
	}
	switch (c)
	{
	case Colour::Background: return COLOR_BLACK;
	case Colour::Window: return COLOR_BLUE;
	case Colour::Title: return COLOR_YELLOW;
	case Colour::Text: return COLOR_WHITE;
	case Colour::Frame: return COLOR_CYAN;
	case Colour::Highlight: return COLOR_CYAN;
	case Colour::Red: return COLOR_RED;
	case Colour::Green: return COLOR_GREEN;
	case Colour::Yellow: return COLOR_YELLOW;
	case Colour::Blue: return COLOR_BLUE;
	case Colour::Dim: return COLOR_WHITE;
	}
	return COLOR_WHITE;
}

// Where the focused widget of the active window is, in absolute pixels.
eRect focusedWidget()
{
	eWindow *window = HostApp::getInstance()->activeWindow();
	eWidget *focus = window ? window->getFocus() : 0;
	return focus ? eRect(focus->getAbsolutePosition(), focus->getSize()) : eRect();
}
}

unsigned long TerminalDrawing::attrFor(Colour fg, Colour bg)
{
	if (!has_colors())
		return bg == Colour::Highlight ? A_REVERSE : A_NORMAL;
	int id = (int)fg * 16 + (int)bg;
	auto it = pairs_.find(id);
	if (it == pairs_.end())
	{
		if (nextPair_ >= COLOR_PAIRS)
			return A_NORMAL;
		short f = terminalColour(fg), b = terminalColour(bg);
		if (f == b)  // eight colours: a blue key on a blue window
			f = b == COLOR_WHITE ? COLOR_BLACK : COLOR_WHITE;
		init_pair(nextPair_, f, b);
		it = pairs_.emplace(id, nextPair_++).first;
	}
	return COLOR_PAIR(it->second) | (fg == Colour::Title ? A_BOLD : A_NORMAL);
}

void TerminalDrawing::putGlyph(const std::string &glyph)
{
	static const std::map<std::string, chtype> lines = {
		{"─", ACS_HLINE}, {"│", ACS_VLINE}, {"┌", ACS_ULCORNER},
		{"┐", ACS_URCORNER}, {"└", ACS_LLCORNER}, {"┘", ACS_LRCORNER},
	};
	if (isFrameGlyph(glyph))
		addch(lines.at(glyph));
	else if (utf8_ || (unsigned char)glyph[0] < 0x80)
		addstr(glyph.c_str());
	else
		addch('?');
}

void TerminalDrawing::draw(const Screen &screen)
{
	last_ = screen;
	int rows, cols;
	getmaxyx(stdscr, rows, cols);
	erase();
	// Below the screen's size the terminal shows a view of it that
	// follows the focus; the help line keeps the last row.
	if (rows < 2 || cols < 1)
	{
		refresh();
		return;
	}
	view_.follow(screen, cols, rows - 1, focusedWidget());
	int left = (cols - view_.cols()) / 2, top = (rows - 1 - view_.rows()) / 2;
	for (int r = 0; r < view_.rows(); ++r)
	{
		move(top + r, left);
		for (int k = 0; k < view_.cols(); ++k)
		{
			const Cell &cell = screen.at(view_.left() + k, view_.top() + r);
			Colour fg, bg;
			cellColours(cell, fg, bg);
			attrset((attr_t)attrFor(fg, bg));
			putGlyph(cell.glyph);
		}
	}
	drawCutMarks(top, left);
	attrset(A_REVERSE);
	const bool cut = view_.cutTop() || view_.cutBottom() || view_.cutLeft() || view_.cutRight();
	std::string help = cut ? viewHelpLine() : keyHelpLine();
	help.resize(view_.cols(), ' ');
	mvaddstr(top + view_.rows(), left, help.c_str());
	attrset(A_NORMAL);
	refresh();
}

// A mark in the middle of each side where windows go on beyond the view.
void TerminalDrawing::drawCutMarks(int top, int left)
{
	attrset(A_REVERSE | A_BOLD);
	int midRow = top + view_.rows() / 2, midCol = left + view_.cols() / 2;
	if (view_.cutTop())
		mvaddstr(top, midCol, utf8_ ? "▲" : "^");
	if (view_.cutBottom())
		mvaddstr(top + view_.rows() - 1, midCol, utf8_ ? "▼" : "v");
	if (view_.cutLeft())
		mvaddstr(midRow, left, utf8_ ? "◀" : "<");
	if (view_.cutRight())
		mvaddstr(midRow, left + view_.cols() - 1, utf8_ ? "▶" : ">");
}

void TerminalDrawing::panPage(int direction)
{
	view_.pan(direction * std::max(1, view_.rows() - 1));
	redraw();
}
