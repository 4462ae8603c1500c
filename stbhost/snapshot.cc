/*
 * Draws the Screen model into a 720x576 picture of 0xRRGGBB pixels and writes it as a PNG. A
 * FreeType face, loaded on first use through a function-local static, supplies the glyphs, and
 * drawScreenPicture fails with the loader's reason when no face opened. Each cell is filled with
 * its background; then a frame glyph is drawn as lines, and any other glyph is blended in from its
 * coverage bitmap. writePicturePng encodes a finished picture to the caller's open file, and
 * savePicturePng wraps it in a temporary file that is renamed over the target.
 */
#include "snapshot.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include "palette.h"

namespace
{
const char *const fontCandidates[] = {
	"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// The font, loaded once for the process.
struct Font
{
	FT_Library library = 0;
	FT_Face face = 0;
	int baseline = 12;
	std::string error;

	Font()
	{
		if (FT_Init_FreeType(&library))
		{
			error = "FreeType cannot start";
			return;
		}
		std::vector<std::string> paths;
		// $STBHOST_FONT is tried before the built-in candidates, and the first path that opens
		// wins.
		if (const char *own = getenv("STBHOST_FONT"))
			paths.push_back(own);
		for (const char *p : fontCandidates)
			paths.push_back(p);
		for (const std::string &p : paths)
			if (!FT_New_Face(library, p.c_str(), 0, &face))
				break;
		if (!face)
		{
			error = "no font found (install fonts-dejavu-core or set STBHOST_FONT)";
			return;
		}
		// The largest size whose advance fits a cell.
		for (int px = 15; px >= 8; --px)
		{
			FT_Set_Pixel_Sizes(face, 0, px);
			if (face->size->metrics.max_advance <= Screen::cellWidth * 64 || px == 8)
				break;
		}
		int ascender = (int)(face->size->metrics.ascender >> 6);
		int height = ascender - (int)(face->size->metrics.descender >> 6);
		// Centres the font's height in the cell: ascender 12 and descender -3 give height 15, so
		// with 16-pixel cells baseline = (16 - 15) / 2 + 12 = 12.
		baseline = (Screen::cellHeight - height) / 2 + ascender;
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
	unsigned char c = s[0];
	if (c < 0x80)
		return c;
	// n counts the continuation bytes. A lead byte from 0x80 to 0xBF is itself a continuation byte
	// and gives '?'. For "─" (E2 94 80), n = 2, the lead keeps 0x2, then the value becomes 0x94,
	// then 0x2500.
	int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
	if (n < 0 || (int)s.size() < n + 1)
		return '?';
	unsigned long cp = c & (0x3F >> n);
	for (int i = 1; i <= n; ++i)
		cp = (cp << 6) | ((unsigned char)s[i] & 0x3F);
	return cp;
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
		uint32_t &p = pixels_[(size_t)y * Screen::width + x];
		// Mixes each channel by coverage: over 255 and under 0 at alpha 128 give 32640 / 255 =
		// 128, and alpha 255 yields the new colour exactly.
		auto mix = [alpha](int over, uint32_t under) { return (uint32_t)((over * alpha + (int)under * (255 - alpha)) / 255); };
		p = mix(c.r, p >> 16 & 0xff) << 16 | mix(c.g, p >> 8 & 0xff) << 8 | mix(c.b, p & 0xff);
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
	// A space, an empty glyph or a character the face cannot render leaves the cell's background
	// as it was filled.
	if (cp == ' ' || FT_Load_Char(f.face, cp, FT_LOAD_RENDER))
		return;
	FT_GlyphSlot slot = f.face->glyph;
	int advance = (int)(slot->advance.x >> 6);
	int left = x + (Screen::cellWidth - advance) / 2 + slot->bitmap_left;
	int top = y + f.baseline - slot->bitmap_top;
	const FT_Bitmap &bm = slot->bitmap;
	for (unsigned r = 0; r < bm.rows; ++r)
		for (unsigned k = 0; k < bm.width; ++k)
			pic.set(left + (int)k, top + (int)r, c, bm.buffer[r * bm.pitch + k]);
}

void pngError(png_structp png, png_const_charp message)
{
	*static_cast<std::string *>(png_get_error_ptr(png)) = message;
	png_longjmp(png, 1);
}
}

bool drawScreenPicture(const Screen &screen, std::vector<uint32_t> &pixels, std::string *error)
{
	if (!font().error.empty())
	{
		if (error)
			*error = font().error;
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

bool writePicturePng(const std::vector<uint32_t> &pixels, FILE *out, std::string *error)
{
	std::string why;
	if (pixels.size() != (size_t)Screen::width * Screen::height)
	{
		if (error)
			*error = "a picture must be 720x576 pixels";
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, pngError, 0);
	png_infop info = png ? png_create_info_struct(png) : 0;
	if (!info)
	{
		png_destroy_write_struct(&png, 0);
		if (error)
			*error = "libpng cannot start";
		return false;
	}
	// Any libpng error raised by the calls below returns here, frees both structs and reports the
	// message pngError saved.
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct(&png, &info);
		if (error)
			*error = "cannot write the picture: " + why;
		return false;
	}
	png_init_io(png, out);
	png_set_IHDR(png, info, Screen::width, Screen::height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	std::vector<unsigned char> row(Screen::width * 3);
	for (int y = 0; y < Screen::height; ++y)
	{
		for (int x = 0; x < Screen::width; ++x)
		{
			uint32_t p = pixels[(size_t)y * Screen::width + x];
			row[x * 3] = p >> 16 & 0xff;
			row[x * 3 + 1] = p >> 8 & 0xff;
			row[x * 3 + 2] = p & 0xff;
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	// libpng writes through stdio, so a failed write may only show when the buffer is flushed. The
	// file stays open for the caller.
	if (fflush(out) != 0)
	{
		if (error)
			*error = std::string("cannot write the picture: ") + strerror(errno);
		return false;
	}
	return true;
}

bool writeScreenPng(const Screen &screen, FILE *out, std::string *error)
{
	std::vector<uint32_t> pixels;
	return drawScreenPicture(screen, pixels, error) && writePicturePng(pixels, out, error);
}

bool savePicturePng(const std::vector<uint32_t> &pixels, int dirfd, const std::string &path, std::string *error)
{
	// The temporary file is in the same folder, so renameat replaces path in one step and a reader
	// never sees a partial PNG.
	std::string tmp = path + ".tmp";
	int fd = openat(dirfd, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	FILE *out = fd >= 0 ? fdopen(fd, "wb") : 0;
	if (!out)
	{
		if (error)
			*error = "cannot write " + path + ": " + strerror(errno);
		if (fd >= 0)
			close(fd);
		return false;
	}
	bool ok = writePicturePng(pixels, out, error);
	// fclose runs even after a failed write, which closes the descriptor too. Its error is
	// reported only when no earlier one was.
	if (fclose(out) != 0 && ok)
	{
		ok = false;
		if (error)
			*error = "cannot write " + path + ": " + strerror(errno);
	}
	if (ok && renameat(dirfd, tmp.c_str(), dirfd, path.c_str()) != 0)
	{
		ok = false;
		if (error)
			*error = "cannot write " + path + ": " + strerror(errno);
	}
	// A failed write, close or rename removes the temporary file.
	if (!ok)
		unlinkat(dirfd, tmp.c_str(), 0);
	return ok;
}

bool saveScreenPng(const Screen &screen, int dirfd, const std::string &path, std::string *error)
{
	std::vector<uint32_t> pixels;
	return drawScreenPicture(screen, pixels, error) && savePicturePng(pixels, dirfd, path, error);
}
