#include "text_painter.h"

#include <stdlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
const char *const fonts[] = {
	"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

uint32_t blend(uint32_t under, uint32_t over, int alpha)
{
	uint32_t out = 0;
	for (int shift = 0; shift <= 16; shift += 8)
	{
		int a = (under >> shift) & 0xff, b = (over >> shift) & 0xff;
		out |= (uint32_t)((b * alpha + a * (255 - alpha)) / 255) << shift;
	}
	return out | 0xff000000u;
}
}

TextPainter::TextPainter(int pixelSize)
{
	FT_Library lib;
	if (FT_Init_FreeType(&lib))
		return;
	library_ = lib;
	FT_Face face = 0;
	const char *own = getenv("STBHOST_FONT");
	if (!(own && !FT_New_Face(lib, own, 0, &face)))
		for (const char *f : fonts)
			if (!FT_New_Face(lib, f, 0, &face))
				break;
	if (!face)
		return;
	FT_Set_Pixel_Sizes(face, 0, pixelSize);
	face_ = face;
	ascender_ = (int)(face->size->metrics.ascender >> 6);
	lineHeight_ = (int)(face->size->metrics.height >> 6);
}

TextPainter::~TextPainter()
{
	if (face_)
		FT_Done_Face(static_cast<FT_Face>(face_));
	if (library_)
		FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int TextPainter::width(const std::string &text)
{
	if (!face_)
		return 0;
	FT_Face face = static_cast<FT_Face>(face_);
	int w = 0;
	for (unsigned char c : text)
		if (!FT_Load_Char(face, c, FT_LOAD_DEFAULT))
			w += (int)(face->glyph->advance.x >> 6);
	return w;
}

void TextPainter::draw(uint32_t *pixels, int stride, int height, int x, int y, const std::string &text,
                       uint32_t colour)
{
	if (!face_)
		return;
	FT_Face face = static_cast<FT_Face>(face_);
	// The player's texts are plain ASCII: titles, numbers and times.
	for (unsigned char c : text)
	{
		if (FT_Load_Char(face, c, FT_LOAD_RENDER))
			continue;
		FT_GlyphSlot g = face->glyph;
		int left = x + g->bitmap_left, top = y + ascender_ - g->bitmap_top;
		for (unsigned r = 0; r < g->bitmap.rows; ++r)
			for (unsigned k = 0; k < g->bitmap.width; ++k)
			{
				int px = left + (int)k, py = top + (int)r;
				int alpha = g->bitmap.buffer[r * g->bitmap.pitch + k];
				if (px < 0 || py < 0 || px >= stride || py >= height || alpha == 0)
					continue;
				uint32_t &p = pixels[py * stride + px];
				p = blend(p, colour, alpha);
			}
		x += (int)(g->advance.x >> 6);
	}
}
