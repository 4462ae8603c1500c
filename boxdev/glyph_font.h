#ifndef BOXDEV_GLYPH_FONT_H
#define BOXDEV_GLYPH_FONT_H

#include <stdint.h>

#include <string>

// The font the box draws text in, loaded with FreeType: the file
// $STBHOST_FONT names, else Debian's DejaVu Sans Mono, else DejaVu Sans.
// The one font loader of the host's pictures and the player's on-screen
// line. One object is not for two threads at once.
class GlyphFont
{
public:
	GlyphFont();
	~GlyphFont();
	GlyphFont(const GlyphFont &) = delete;
	GlyphFont &operator=(const GlyphFont &) = delete;

	// Whether a font was loaded; else error() says why.
	bool ready() const { return face_ != 0; }
	const std::string &error() const { return error_; }

	// Sets the size in pixels. With `fitWidth`, the largest size from
	// `pixelSize` down to 8 whose widest glyph is at most that many pixels.
	void setPixelSize(int pixelSize, int fitWidth = 0);
	// Of the size set: pixels above the baseline, below it (negative), and
	// from one line's baseline to the next.
	int ascender() const;
	int descender() const;
	int lineHeight() const;

	// A code point's glyph, rendered: `coverage` holds `rows` rows of
	// `width` bytes (0..255) `pitch` apart, its top-left corner `left`
	// pixels right of the pen and `top` pixels above the baseline; the pen
	// then moves `advance` pixels. Valid until the next call.
	struct Glyph
	{
		int left = 0, top = 0, advance = 0;
		unsigned width = 0, rows = 0;
		int pitch = 0;
		const unsigned char *coverage = 0;
	};
	// False when the font cannot draw it.
	bool render(uint32_t codePoint, Glyph &glyph);
	// How far the pen moves after it; 0 when the font cannot draw it.
	int advance(uint32_t codePoint);

private:
	void *library_ = 0;  // FT_Library
	void *face_ = 0;     // FT_Face
	std::string error_;
};

// `over` laid onto `under` (both 0xRRGGBB) with the coverage `alpha`
// (0..255); the result's top byte is 0. Inline: it runs once a pixel.
inline uint32_t blendRgb(uint32_t under, uint32_t over, int alpha)
{
	uint32_t out = 0;
	for (int shift = 0; shift <= 16; shift += 8)
	{
		int a = (under >> shift) & 0xff, b = (over >> shift) & 0xff;
		out |= (uint32_t)((b * alpha + a * (255 - alpha)) / 255) << shift;
	}
	return out;
}

#endif
