#ifndef PLAYER_TEXT_PAINTER_H
#define PLAYER_TEXT_PAINTER_H

#include <stdint.h>

#include <string>
#include <vector>

#include "glyph_font.h"

// Draws a line of UTF-8 text into 32-bit pixels in the box's font
// (GlyphFont): the player's on-screen line and its messages.
class TextPainter
{
public:
	explicit TextPainter(int pixelSize = 18);
	TextPainter(const TextPainter &) = delete;
	TextPainter &operator=(const TextPainter &) = delete;

	// Whether a font was found; without one nothing is drawn.
	bool ready() const { return font_.ready(); }
	// The line's width in pixels.
	int width(const std::string &text);
	int lineHeight() const { return lineHeight_; }
	// The text in lines no wider than `maxWidth`, broken between words; a
	// word wider than that on its own is broken where it reaches the edge.
	std::vector<std::string> wrap(const std::string &text, int maxWidth);
	// Draws `text` with its top-left corner at x, y into `pixels` (rows of
	// `stride` pixels, `height` rows), clipped; colour 0xRRGGBB.
	void draw(uint32_t *pixels, int stride, int height, int x, int y, const std::string &text, uint32_t colour);

private:
	GlyphFont font_;
	int ascender_ = 0, lineHeight_ = 0;
};

#endif
