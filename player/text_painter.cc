#include "text_painter.h"

#include "utf8.h"

TextPainter::TextPainter(int pixelSize)
{
	font_.setPixelSize(pixelSize);
	ascender_ = font_.ascender();
	lineHeight_ = font_.lineHeight();
}

int TextPainter::width(const std::string &text)
{
	int w = 0;
	for (size_t at = 0; at < text.size();)
	{
		Utf8Char c = decodeUtf8(text, at);
		at += c.length;
		w += font_.advance(c.codePoint);
	}
	return w;
}

void TextPainter::draw(uint32_t *pixels, int stride, int height, int x, int y, const std::string &text,
                       uint32_t colour)
{
	GlyphFont::Glyph g;
	for (size_t at = 0; at < text.size();)
	{
		Utf8Char c = decodeUtf8(text, at);
		at += c.length;
		if (!font_.render(c.codePoint, g))
			continue;
		int left = x + g.left, top = y + ascender_ - g.top;
		for (unsigned r = 0; r < g.rows; ++r)
			for (unsigned k = 0; k < g.width; ++k)
			{
				int px = left + (int)k, py = top + (int)r;
				int alpha = g.coverage[r * g.pitch + k];
				if (px < 0 || py < 0 || px >= stride || py >= height || alpha == 0)
					continue;
				uint32_t &p = pixels[py * stride + px];
				p = blendRgb(p, colour, alpha) | 0xff000000u;
			}
		x += g.advance;
	}
}
