/*
 * Keeps the screen as a grid of cells and draws into it. gPainter turns a pixel rectangle, shifted
 * by its origin, into the cells it covers and writes each one through put, which drops cells
 * outside its clip or the screen. layoutText splits text on newlines and layoutParagraph wraps
 * each paragraph, counting UTF-8 characters, not bytes. Screen::text reads the grid back as lines.
 */
#include "screen.h"

#include <algorithm>

#include "utf8.h"

namespace
{

// Length in bytes of the UTF-8 character at s[i]; a malformed sequence
// counts as one byte so that any input lays out.
size_t charLength(const std::string &s, size_t i)
{
	return decodeUtf8(s, i).length;
}

// Rounds down, so a pixel left of or above zero falls in cell -1: floorDiv(-1, 8) = -((1 + 7) / 8)
// = -1, where -1 / 8 gives 0. b must be positive.
int floorDiv(int a, int b)
{
	return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The character cells a pixel rectangle covers: its top-left cell and as
// many whole cells as fit (at least one when the rectangle is not empty).
eRect cellsOf(const eRect &r)
{
	// Example: eRect(-4, 20, 5, 40) gives x = -1, y = 1, w = 5 / 8 = 0 raised to 1, h = 2. A
	// negative size ends as 0 cells through max.
	int w = r.w / Screen::cellWidth, h = r.h / Screen::cellHeight;
	if (r.w > 0 && w == 0)
		w = 1;
	if (r.h > 0 && h == 0)
		h = 1;
	return eRect(floorDiv(r.x, Screen::cellWidth), floorDiv(r.y, Screen::cellHeight), std::max(w, 0),
	             std::max(h, 0));
}

// Wraps text[begin, end), which holds no newline, until out holds maxLines. blank and countAtBlank
// keep the line's last blank and the characters before it. Trace of "ab cdefghij" at 4 columns: at
// 'd' the blank gives "ab" and count 4 - 2 - 1 = 1; at 'g' no blank is left, so "cdef" is cut;
// "ghij" remains.
void layoutParagraph(const std::string &text, size_t begin, size_t end, int cols,
                     std::vector<std::string> &out, size_t maxLines)
{
	if (begin == end)
	{
		out.emplace_back();
		return;
	}
	size_t start = begin, i = begin;
	int count = 0;              // characters in the line so far
	size_t blank = std::string::npos;
	int countAtBlank = 0;
	while (i < end && out.size() < maxLines)
	{
		if (cols > 0 && count == cols)
		{
			if (text[i] == ' ')
			{
				out.emplace_back(text, start, i - start);
				start = ++i;
				count = 0;
				blank = std::string::npos;
				continue;
			}
			// A blank at the line's start would leave an empty line, so such a line is cut
			// instead.
			if (blank != std::string::npos && blank > start)
			{
				out.emplace_back(text, start, blank - start);
				start = blank + 1;
				count = count - countAtBlank - 1;
			}
			else
			{
				out.emplace_back(text, start, i - start);
				start = i;
				count = 0;
			}
			blank = std::string::npos;
			if (out.size() >= maxLines)
				return;
		}
		if (text[i] == ' ')
		{
			blank = i;
			countAtBlank = count;
		}
		++count;
		// Steps by the character's bytes; a malformed byte steps one.
		i += charLength(text, i);
	}
	if (out.size() < maxLines)
		out.emplace_back(text, start, end - start);
}

} // namespace

Screen::Screen() : cells_(cols * rows)
{
}

void Screen::clear()
{
	std::fill(cells_.begin(), cells_.end(), Cell());
}

std::string Screen::text() const
{
	std::string out;
	out.reserve(cols * rows + rows);
	for (int r = 0; r < rows; ++r)
	{
		std::string line;
		for (int c = 0; c < cols; ++c)
			line += at(c, r).glyph;
		// On an all-blank row npos + 1 wraps to 0, erasing the whole row.
		line.erase(line.find_last_not_of(' ') + 1);
		if (r)
			out += '\n';
		out += line;
	}
	return out;
}

bool Screen::contains(const std::string &needle) const
{
	return text().find(needle) != std::string::npos;
}

std::vector<std::string> layoutText(const std::string &text, int cols, size_t maxLines)
{
	std::vector<std::string> lines;
	size_t begin = 0;
	// A final newline starts no line, and "" gives none.
	while (begin < text.size() && lines.size() < maxLines)
	{
		size_t nl = text.find('\n', begin);
		size_t end = nl == std::string::npos ? text.size() : nl;
		layoutParagraph(text, begin, end, cols, lines, maxLines);
		if (nl == std::string::npos)
			break;
		begin = nl + 1;
	}
	return lines;
}

size_t textColumns(const std::string &text)
{
	size_t n = 0;
	for (size_t i = 0; i < text.size(); i += charLength(text, i))
		++n;
	return n;
}

gPainter::gPainter(Screen &screen, ePoint origin, eRect clip) : screen_(screen), origin_(origin), clip_(clip)
{
}

eRect gPainter::cells(const eRect &rect) const
{
	return cellsOf(eRect(origin_.x + rect.x, origin_.y + rect.y, rect.w, rect.h));
}

void gPainter::put(int col, int row, const std::string &glyph, Colour fg, Colour bg)
{
	// clip_ is absolute, so it is not shifted by the origin; the screen check keeps at() inside
	// cells_.
	eRect clip = cellsOf(clip_);
	if (col < clip.x || col >= clip.x + clip.w || row < clip.y || row >= clip.y + clip.h)
		return;
	if (col < 0 || col >= Screen::cols || row < 0 || row >= Screen::rows)
		return;
	Cell &cell = screen_.at(col, row);
	cell.glyph = glyph;
	cell.fg = fg;
	cell.bg = bg;
}

void gPainter::fill(const eRect &rect, Colour bg)
{
	eRect c = cells(rect);
	for (int r = c.y; r < c.y + c.h; ++r)
		for (int k = c.x; k < c.x + c.w; ++k)
			put(k, r, " ", Colour::Text, bg);
}

void gPainter::text(const eRect &rect, const std::string &text, Colour fg, Colour bg)
{
	eRect c = cells(rect);
	if (c.w <= 0 || c.h <= 0)
		return;
	std::vector<std::string> lines = layoutText(text, c.w, c.h);
	for (size_t l = 0; l < lines.size(); ++l)
	{
		const std::string &line = lines[l];
		int col = c.x;
		for (size_t i = 0; i < line.size() && col < c.x + c.w; ++col)
		{
			size_t n = charLength(line, i);
			put(col, c.y + (int)l, line.substr(i, n), fg, bg);
			i += n;
		}
	}
}

void gPainter::frame(const eRect &rect, Colour fg, Colour bg)
{
	eRect c = cells(rect);
	if (c.w < 2 || c.h < 2)
		return;
	int right = c.x + c.w - 1, bottom = c.y + c.h - 1;
	for (int k = c.x + 1; k < right; ++k)
	{
		put(k, c.y, "─", fg, bg);
		put(k, bottom, "─", fg, bg);
	}
	for (int r = c.y + 1; r < bottom; ++r)
	{
		put(c.x, r, "│", fg, bg);
		put(right, r, "│", fg, bg);
	}
	put(c.x, c.y, "┌", fg, bg);
	put(right, c.y, "┐", fg, bg);
	put(c.x, bottom, "└", fg, bg);
	put(right, bottom, "┘", fg, bg);
}

void gPainter::hline(int x, int y, int w, const char *glyph, Colour fg, Colour bg)
{
	eRect c = cells(eRect(x, y, w, Screen::cellHeight));
	for (int k = c.x; k < c.x + c.w; ++k)
		put(k, c.y, glyph, fg, bg);
}
