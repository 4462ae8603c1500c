#ifndef STBHOST_TERMINAL_DRAWING_H
#define STBHOST_TERMINAL_DRAWING_H

#include <map>

#include "screen.h"
#include "viewport.h"

// The GUI's screen drawn into the terminal with curses (started by the
// terminal front-end): each cell in the nearest colour the terminal has
// (the xterm cube with 256 colours, else one of eight), frame lines as the
// terminal's own, the key map's help line below. A terminal smaller than
// the screen shows a view of it that follows the focused widget, with a
// mark on each side where the windows are cut (viewport.h), and the
// view's help line instead. GUI thread only.
class TerminalDrawing
{
public:
	// `utf8`: the terminal's character set is UTF-8 (else non-ASCII glyphs
	// are drawn as '?', the marks as ASCII).
	explicit TerminalDrawing(bool utf8) : utf8_(utf8) {}

	// Draws this screen and keeps it.
	void draw(const Screen &screen);
	// Keeps it only (the player holds the terminal): drawn by `redraw`.
	void keep(const Screen &screen) { last_ = screen; }
	// Draws the kept screen again (a resize, a refresh).
	void redraw() { draw(last_); }
	// Moves the view a page down (1) or up (-1) and draws it: the
	// terminal's own PageDown and PageUp.
	void panPage(int direction);

private:
	bool utf8_;
	Screen last_;
	Viewport view_;  // the part of the screen a small terminal shows
	std::map<int, short> pairs_;
	short nextPair_ = 1;

	unsigned long attrFor(Colour fg, Colour bg);  // a curses attr_t
	void putGlyph(const std::string &glyph);
	void drawCutMarks(int top, int left);
};

#endif
