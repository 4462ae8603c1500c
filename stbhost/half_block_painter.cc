/*
 * Shrinks a 720x576 picture into terminal cells, each showing the mean colours of two stacked
 * pixel rectangles, and writes only the cells whose pair of colours differs from what it wrote
 * before. The cache of shown cells belongs to one area size and colour mode, so a change of
 * either, or a reset, clears the screen and repaints everything. Cursor moves are written only
 * where a run of written cells breaks, and colour codes only where a colour changes.
 */
#include "half_block_painter.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "palette.h"

namespace
{
const int W = 720, H = 576;

// The mean colour of the picture's pixels in [x0,x1) x [y0,y1).
uint32_t average(const std::vector<uint32_t> &pixels, int x0, int x1, int y0, int y1)
{
	uint32_t r = 0, g = 0, b = 0, n = 0;
	for (int y = y0; y < y1; ++y)
		for (int x = x0; x < x1; ++x)
		{
			uint32_t p = pixels[(size_t)y * W + x];
			r += p >> 16 & 0xff;
			g += p >> 8 & 0xff;
			b += p & 0xff;
			++n;
		}
	// An empty rectangle, possible when the area has more half-rows than the picture has pixel
	// rows, counts as black.
	if (n == 0)
		return 0;
	// Integer division truncates each channel's mean.
	return (r / n) << 16 | (g / n) << 8 | (b / n);
}

// ground is 38 for the foreground and 48 for the background.
void colour(std::string &out, int ground, uint32_t p, bool trueColour)
{
	char buf[32];
	if (trueColour)
		snprintf(buf, sizeof buf, "\033[%d;2;%u;%u;%um", ground, p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff);
	else
	{
		Rgb rgb = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
		snprintf(buf, sizeof buf, "\033[%d;5;%dm", ground, xtermCubeColour(rgb));
	}
	out += buf;
}
}

bool HalfBlockPainter::terminalHasTrueColour()
{
	const char *ct = getenv("COLORTERM");
	return ct && (!strcmp(ct, "truecolor") || !strcmp(ct, "24bit"));
}

void HalfBlockPainter::reset()
{
	cells_.clear();
}

void HalfBlockPainter::placeIn(int cols, int rows, int &left, int &top, int &width, int &height)
{
	// A cell holds two square-ish pixels, one above the other: a 4:3
	// picture is 8/3 cells wide for each cell of height.
	width = cols;
	// For example, 80 columns give 30 rows; 120x30 would need 45 rows, so it gets 30 rows of 80
	// columns, centred at left 20.
	height = cols * 3 / 8;
	if (height > rows)
	{
		height = rows;
		width = rows * 8 / 3;
	}
	// An area too small for one row draws nothing.
	if (width < 1 || height < 1)
		width = height = 0;
	left = (cols - width) / 2;
	top = (rows - height) / 2;
}

std::string HalfBlockPainter::paint(const std::vector<uint32_t> &pixels, int cols, int rows, bool trueColour)
{
	std::string out;
	if (pixels.size() != (size_t)W * H || cols <= 0 || rows <= 0)
		return out;
	if (cols != cols_ || rows != rows_ || trueColour != trueColour_ || cells_.empty())
	{
		cols_ = cols;
		rows_ = rows;
		trueColour_ = trueColour;
		// ~0 never equals a packed cell, since each half is at most 0xFFFFFF, so every cell is
		// drawn next; cells outside the picture keep this value.
		cells_.assign((size_t)cols * rows, ~0ull);
		out += "\033[0m\033[2J";
	}
	int left, top, width, height;
	placeIn(cols, rows, left, top, width, height);
	bool placed = false;  // the cursor stands right after the last cell written
	// fg and bg carry across rows within one call, because a cursor move keeps the current
	// attributes.
	uint32_t fg = ~0u, bg = ~0u;
	for (int r = 0; r < height; ++r)
	{
		// Each new row needs a cursor move.
		placed = false;
		for (int k = 0; k < width; ++k)
		{
			// Cell k covers pixel columns [x0,x1), which is 45 pixels at 16 columns; a cell row is
			// two half-rows of H/(2*height) pixel rows, which is 48 at 6 rows.
			int x0 = k * W / width, x1 = (k + 1) * W / width;
			int yTop = (2 * r) * H / (2 * height), yMid = (2 * r + 1) * H / (2 * height),
			    yEnd = (2 * r + 2) * H / (2 * height);
			uint32_t upper = average(pixels, x0, x1, yTop, yMid), lower = average(pixels, x0, x1, yMid, yEnd);
			uint64_t cell = (uint64_t)upper << 32 | lower;
			uint64_t &shown = cells_[(size_t)(top + r) * cols + left + k];
			if (shown == cell)
			{
				// A skipped cell breaks the run, so the next changed cell needs its own cursor
				// move.
				placed = false;
				continue;
			}
			shown = cell;
			if (!placed)
			{
				char buf[32];
				// Terminal positions count from 1.
				snprintf(buf, sizeof buf, "\033[%d;%dH", top + r + 1, left + k + 1);
				out += buf;
				placed = true;
			}
			if (upper != fg)
				colour(out, 38, fg = upper, trueColour);
			if (lower != bg)
				colour(out, 48, bg = lower, trueColour);
			out += "\xe2\x96\x80";  // ▀
		}
	}
	// When nothing changed the result is empty, without even the attribute reset.
	if (!out.empty())
		out += "\033[0m";
	return out;
}
