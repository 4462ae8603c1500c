#ifndef STBHOST_HALF_BLOCK_PAINTER_H
#define STBHOST_HALF_BLOCK_PAINTER_H

#include <stdint.h>

#include <string>
#include <vector>

// Turns a 720x576 picture (0xRRGGBB) into the terminal output that shows
// it with half-block characters: each cell "▀" shows two pixels, the upper
// in the foreground colour and the lower in the background colour. The
// picture keeps its 4:3 shape (a cell is about twice as high as wide) and
// is centred in the area. Colours are 24-bit, or the nearest of the 256
// where the terminal has no true colour. Only the cells that changed since
// the last call are written again.
class HalfBlockPainter
{
public:
	// The escape sequences and characters that bring the area of `cols` x
	// `rows` cells at the terminal's top-left corner up to date.
	std::string paint(const std::vector<uint32_t> &pixels, int cols, int rows, bool trueColour);
	// Forgets what the terminal shows: the next paint draws every cell.
	void reset();

	// The picture's place in the area, in cells.
	static void placeIn(int cols, int rows, int &left, int &top, int &width, int &height);

	// Whether this terminal shows 24-bit colour ($COLORTERM says so).
	static bool terminalHasTrueColour();

private:
	int cols_ = 0, rows_ = 0;
	bool trueColour_ = false;
	std::vector<uint64_t> cells_;  // upper << 32 | lower of each cell shown
};

#endif
