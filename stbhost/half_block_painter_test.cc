/*
 * Tests of HalfBlockPainter: where placeIn puts the picture for exact, wide, tall and too-small
 * areas, and paint's output, counted by its half-block characters and searched for its colour
 * codes. A red-over-blue picture drawn twice shows that unchanged cells write nothing. One altered
 * cell, a change of colour mode and reset then show what is drawn again.
 */
#include <gtest/gtest.h>

#include "half_block_painter.h"

namespace
{
const int W = 720, H = 576;

// The upper 288 rows get `top` and the lower 288 get `bottom`.
std::vector<uint32_t> halves(uint32_t top, uint32_t bottom)
{
	std::vector<uint32_t> p((size_t)W * H, top);
	std::fill(p.begin() + (size_t)W * H / 2, p.end(), bottom);
	return p;
}

size_t count(const std::string &s, const std::string &what)
{
	size_t n = 0;
	for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
		++n;
	return n;
}
}

TEST(HalfBlockPainter, KeepsTheFourToThreeShapeCentred)
{
	struct Case
	{
		int cols, rows, left, top, width, height;
	} cases[] = {
		{80, 30, 0, 0, 80, 30},    // exactly 8:3
		{120, 30, 20, 0, 80, 30},  // wide terminal: bars left and right
		{80, 60, 0, 15, 80, 30},   // tall terminal: bars above and below
		{2, 1, 0, 0, 2, 0},        // too small for a row
	};
	for (const Case &c : cases)
	{
		int left, top, width, height;
		HalfBlockPainter::placeIn(c.cols, c.rows, left, top, width, height);
		// At zero height placeIn also zeroes the width, so left and top are left unchecked.
		EXPECT_EQ(width, c.height ? c.width : 0) << c.cols << "x" << c.rows;
		EXPECT_EQ(height, c.height) << c.cols << "x" << c.rows;
		if (c.height)
		{
			EXPECT_EQ(left, c.left);
			EXPECT_EQ(top, c.top);
		}
	}
}

TEST(HalfBlockPainter, DrawsTwoPixelsACellAndThenOnlyWhatChanged)
{
	HalfBlockPainter painter;
	// 16x6 cells: 12 pixel rows, red above, blue below.
	std::string first = painter.paint(halves(0xff0000, 0x0000ff), 16, 6, true);
	EXPECT_EQ(count(first, "\xe2\x96\x80"), 16u * 6);
	EXPECT_NE(first.find("\033[38;2;255;0;0m\033[48;2;255;0;0m"), std::string::npos) << "red over red";
	EXPECT_NE(first.find("\033[38;2;0;0;255m\033[48;2;0;0;255m"), std::string::npos) << "blue over blue";
	EXPECT_EQ(painter.paint(halves(0xff0000, 0x0000ff), 16, 6, true), "") << "nothing changed";

	std::vector<uint32_t> changed = halves(0xff0000, 0x0000ff);
	// 45 columns by 48 rows is exactly the upper half of cell (0,0) at 16x6.
	for (int y = 0; y < 48; ++y)  // the first pixel row of cells: 576/12
		std::fill(changed.begin() + (size_t)y * W, changed.begin() + (size_t)y * W + 45, 0x00ff00);
	std::string second = painter.paint(changed, 16, 6, true);
	EXPECT_EQ(count(second, "\xe2\x96\x80"), 1u) << "one cell, green over red";
	EXPECT_NE(second.find("\033[1;1H\033[38;2;0;255;0m\033[48;2;255;0;0m"), std::string::npos);

	// The mode change redraws every cell; red becomes 196 and blue 21 of the 256 colours.
	std::string grey = painter.paint(halves(0xff0000, 0x0000ff), 16, 6, false);
	EXPECT_NE(grey.find("\033[38;5;196m"), std::string::npos) << "the 256-colour red";
	EXPECT_NE(grey.find("\033[48;5;21m"), std::string::npos) << "the 256-colour blue";
	painter.reset();
	EXPECT_EQ(count(painter.paint(halves(0xff0000, 0x0000ff), 16, 6, false), "\xe2\x96\x80"), 16u * 6);
}
