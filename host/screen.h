#ifndef HOST_SCREEN_H
#define HOST_SCREEN_H

#include <cstdint>
#include <string>
#include <vector>

#include "erect.h"

// The TV screen as a grid of character cells: 720x576 pixels in cells of
// 8x16 pixels give 90 columns and 36 rows. Both the text dump of the tests
// and the terminal and picture front-ends draw from this one model.
enum class Colour : unsigned char
{
	Background, Window, Title, Text, Frame, Highlight, Red, Green, Yellow, Blue, Dim,
};

struct Cell
{
	std::string glyph = " "; // one UTF-8 character
	Colour fg = Colour::Text;
	Colour bg = Colour::Background;
};

class Screen
{
public:
	enum { width = 720, height = 576, cellWidth = 8, cellHeight = 16,
	       cols = width / cellWidth, rows = height / cellHeight };

	Screen();
	void clear();
	Cell &at(int col, int row) { return cells_[row * cols + col]; }
	const Cell &at(int col, int row) const { return cells_[row * cols + col]; }

	// The screen as text: one line per cell row, trailing blanks removed.
	std::string text() const;
	// True when the screen text holds the given text.
	bool contains(const std::string &needle) const;

private:
	std::vector<Cell> cells_;
};

// Lays out UTF-8 text in lines of at most `cols` characters: "\n" breaks a
// line, long lines wrap at the last blank (the blank itself is dropped; a
// word longer than a line is cut). A final "\n" does not start another
// line, so "" has no lines and "a\n" one. cols <= 0: no wrapping. Stops
// after maxLines lines. Labels, their extent and every front-end use this
// one rule; it is linear in the length of the text.
std::vector<std::string> layoutText(const std::string &text, int cols, size_t maxLines = SIZE_MAX);
// The number of characters (code points) of UTF-8 text.
size_t textColumns(const std::string &text);

// Draws into a Screen in pixel coordinates, relative to an origin and
// clipped to a rectangle; pixels become cells.
class gPainter
{
public:
	gPainter(Screen &screen, ePoint origin, eRect clip);
	Screen &screen() { return screen_; }
	ePoint origin() const { return origin_; }

	void fill(const eRect &rect, Colour bg);
	// Positions and sizes are pixels relative to the origin; a rectangle
	// covers the cell of its top-left pixel and as many whole cells as fit.
	// Text in a rectangle, laid out with layoutText, lines below the
	// rectangle dropped.
	void text(const eRect &rect, const std::string &text, Colour fg, Colour bg);
	void frame(const eRect &rect, Colour fg, Colour bg);
	void hline(int x, int y, int w, const char *glyph, Colour fg, Colour bg);

private:
	Screen &screen_;
	ePoint origin_;
	eRect clip_;  // absolute pixels
	void put(int col, int row, const std::string &glyph, Colour fg, Colour bg);
	eRect cells(const eRect &rect) const;  // a rectangle of ours in screen cells
};

#endif
