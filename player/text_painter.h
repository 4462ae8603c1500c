#ifndef PLAYER_TEXT_PAINTER_H
#define PLAYER_TEXT_PAINTER_H

#include <stdint.h>

#include <string>

// Draws a line of text into 32-bit pixels with FreeType, in Debian's
// DejaVu Sans Mono (or the font $STBHOST_FONT names): the player's
// on-screen line and its messages.
class TextPainter
{
public:
	explicit TextPainter(int pixelSize = 18);
	~TextPainter();
	TextPainter(const TextPainter &) = delete;
	TextPainter &operator=(const TextPainter &) = delete;

	// Whether a font was found; without one nothing is drawn.
	bool ready() const { return face_ != 0; }
	// The line's width in pixels.
	int width(const std::string &text);
	int lineHeight() const { return lineHeight_; }
	// Draws `text` with its top-left corner at x, y into `pixels` (rows of
	// `stride` pixels, `height` rows), clipped; colour 0xRRGGBB.
	void draw(uint32_t *pixels, int stride, int height, int x, int y, const std::string &text, uint32_t colour);

private:
	void *library_ = 0;  // FT_Library
	void *face_ = 0;     // FT_Face
	int ascender_ = 0, lineHeight_ = 0;
};

#endif
