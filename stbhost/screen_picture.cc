#include "screen_picture.h"

#include <mutex>

#include "glyph_font.h"
#include "palette.h"
#include "picture_png.h"
#include "utf8.h"

namespace
{
// The box's font at the largest size whose glyphs fit a cell, loaded once
// for the process.
struct Font
{
	GlyphFont glyphs;
	int baseline = 12;

	Font()
	{
		if (!glyphs.ready())
			return;
		glyphs.setPixelSize(15, Screen::cellWidth);
		int height = glyphs.ascender() - glyphs.descender();
		baseline = (Screen::cellHeight - height) / 2 + glyphs.ascender();
	}
};

Font &font()
{
	static Font f;
	return f;
}

// The first code point of a UTF-8 character; '?' when malformed.
unsigned long codePoint(const std::string &s)
{
	if (s.empty())
		return ' ';
	Utf8Char ch = decodeUtf8(s);
	return ch.valid ? ch.codePoint : '?';
}

// The screen drawn into pixels, 0xRRGGBB.
class Canvas
{
public:
	explicit Canvas(std::vector<uint32_t> &pixels) : pixels_(pixels)
	{
		pixels_.assign((size_t)Screen::width * Screen::height, 0);
	}

	void fill(int x, int y, int w, int h, Rgb c)
	{
		for (int row = y; row < y + h; ++row)
			for (int col = x; col < x + w; ++col)
				set(col, row, c, 255);
	}
	// Blends `c` over the pixel with the coverage `alpha`.
	void set(int x, int y, Rgb c, int alpha)
	{
		if (x < 0 || y < 0 || x >= Screen::width || y >= Screen::height || alpha <= 0)
			return;
		// Sixteen steps of coverage look the same on a TV and keep a screen
		// within the 256 colours of a small indexed PNG.
		alpha = (alpha + 8) / 17 * 17;
		uint32_t &p = pixels_[(size_t)y * Screen::width + x];
		uint32_t colour = (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
		// Most pixels are a cell's background, covered whole.
		p = alpha == 255 ? colour : blendRgb(p, colour, alpha);
	}

private:
	std::vector<uint32_t> &pixels_;
};

// A frame glyph as lines through the middle of its cell, reaching the
// edges it joins.
void drawFrameGlyph(Canvas &pic, int x, int y, const std::string &glyph, Rgb c)
{
	int midX = x + Screen::cellWidth / 2, midY = y + Screen::cellHeight / 2;
	bool left = glyph == "─" || glyph == "┐" || glyph == "┘";
	bool right = glyph == "─" || glyph == "┌" || glyph == "└";
	bool up = glyph == "│" || glyph == "└" || glyph == "┘";
	bool down = glyph == "│" || glyph == "┌" || glyph == "┐";
	if (left)
		pic.fill(x, midY, midX - x + 1, 1, c);
	if (right)
		pic.fill(midX, midY, x + Screen::cellWidth - midX, 1, c);
	if (up)
		pic.fill(midX, y, 1, midY - y + 1, c);
	if (down)
		pic.fill(midX, midY, 1, y + Screen::cellHeight - midY, c);
}

void drawGlyph(Canvas &pic, int x, int y, const std::string &glyph, Rgb c)
{
	Font &f = font();
	unsigned long cp = codePoint(glyph);
	GlyphFont::Glyph g;
	if (cp == ' ' || !f.glyphs.render(cp, g))
		return;
	int left = x + (Screen::cellWidth - g.advance) / 2 + g.left;
	int top = y + f.baseline - g.top;
	for (unsigned r = 0; r < g.rows; ++r)
		for (unsigned k = 0; k < g.width; ++k)
			pic.set(left + (int)k, top + (int)r, c, g.coverage[r * g.pitch + k]);
}

}

bool drawScreenPicture(const Screen &screen, std::vector<uint32_t> &pixels, std::string *error)
{
	// One FreeType face serves every thread that draws.
	static std::mutex drawing;
	std::lock_guard<std::mutex> lock(drawing);
	if (!font().glyphs.ready())
	{
		if (error)
			*error = font().glyphs.error();
		return false;
	}
	Canvas pic(pixels);
	for (int r = 0; r < Screen::rows; ++r)
		for (int k = 0; k < Screen::cols; ++k)
		{
			const Cell &cell = screen.at(k, r);
			Colour fg, bg;
			cellColours(cell, fg, bg);
			int x = k * Screen::cellWidth, y = r * Screen::cellHeight;
			pic.fill(x, y, Screen::cellWidth, Screen::cellHeight, paletteColour(bg));
			if (isFrameGlyph(cell.glyph))
				drawFrameGlyph(pic, x, y, cell.glyph, paletteColour(fg));
			else
				drawGlyph(pic, x, y, cell.glyph, paletteColour(fg));
		}
	return true;
}

bool writeScreenPng(const Screen &screen, FILE *out, std::string *error)
{
	std::vector<uint32_t> pixels;
	return drawScreenPicture(screen, pixels, error) && writePicturePng(pixels, out, error);
}

bool saveScreenPng(const Screen &screen, int dirfd, const std::string &path, std::string *error)
{
	std::vector<uint32_t> pixels;
	return drawScreenPicture(screen, pixels, error) && savePicturePng(pixels, dirfd, path, error);
}
