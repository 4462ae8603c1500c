/*
 * Loads one font face with FreeType, trying $STBHOST_FONT and then the two listed font files. It
 * answers size, metric and glyph questions from that face. On failure the object stays not ready
 * and error_ says why, and every query then returns 0 or false.
 */
#include "glyph_font.h"

#include <stdlib.h>

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
const char *const debianFonts[] = {
	"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

FT_Face faceOf(void *face)
{
	return static_cast<FT_Face>(face);
}
}

GlyphFont::GlyphFont()
{
	FT_Library lib;
	if (FT_Init_FreeType(&lib))
	{
		error_ = "FreeType cannot start";
		return;
	}
	// Kept before the font search, so the destructor also frees the library when no font loads.
	library_ = lib;
	std::vector<std::string> paths;
	if (const char *own = getenv("STBHOST_FONT"))
		paths.push_back(own);
	for (const char *p : debianFonts)
		paths.push_back(p);
	FT_Face face = 0;
	for (const std::string &p : paths)
		if (!FT_New_Face(lib, p.c_str(), 0, &face))
			break;
	if (!face)
	{
		error_ = "no font found (install fonts-dejavu-core or set STBHOST_FONT)";
		return;
	}
	face_ = face;
}

GlyphFont::~GlyphFont()
{
	if (face_)
		FT_Done_Face(faceOf(face_));
	if (library_)
		FT_Done_FreeType(static_cast<FT_Library>(library_));
}

void GlyphFont::setPixelSize(int pixelSize, int fitWidth)
{
	if (!face_)
		return;
	FT_Face face = faceOf(face_);
	for (int px = pixelSize; px >= 8; --px)
	{
		FT_Set_Pixel_Sizes(face, 0, px);
		// FreeType sizes are in 1/64 pixel: a fitWidth of 20 needs max_advance of at most 1280.
		// Size 8 is kept even if still too wide.
		if (fitWidth <= 0 || face->size->metrics.max_advance <= fitWidth * 64 || px == 8)
			break;
	}
}

int GlyphFont::ascender() const
{
	// The shift turns 26.6 fixed point into whole pixels, rounding down.
	return face_ ? (int)(faceOf(face_)->size->metrics.ascender >> 6) : 0;
}

int GlyphFont::descender() const
{
	return face_ ? (int)(faceOf(face_)->size->metrics.descender >> 6) : 0;
}

int GlyphFont::lineHeight() const
{
	return face_ ? (int)(faceOf(face_)->size->metrics.height >> 6) : 0;
}

bool GlyphFont::render(uint32_t codePoint, Glyph &glyph)
{
	if (!face_ || FT_Load_Char(faceOf(face_), codePoint, FT_LOAD_RENDER))
		return false;
	FT_GlyphSlot slot = faceOf(face_)->glyph;
	glyph.left = slot->bitmap_left;
	glyph.top = slot->bitmap_top;
	glyph.advance = (int)(slot->advance.x >> 6);
	glyph.width = slot->bitmap.width;
	glyph.rows = slot->bitmap.rows;
	glyph.pitch = slot->bitmap.pitch;
	// Points into the face's glyph slot, so any later render or advance call overwrites it.
	glyph.coverage = slot->bitmap.buffer;
	return true;
}

int GlyphFont::advance(uint32_t codePoint)
{
	// Loads without rendering but still replaces the slot that a Glyph from render points into.
	if (!face_ || FT_Load_Char(faceOf(face_), codePoint, FT_LOAD_DEFAULT))
		return 0;
	return (int)(faceOf(face_)->glyph->advance.x >> 6);
}
