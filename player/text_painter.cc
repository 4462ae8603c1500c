/*
 * Measures, wraps and draws UTF-8 text in one GlyphFont at a fixed pixel size. width adds up glyph
 * advances, wrap packs space-separated words greedily by those widths, and draw blends each
 * glyph's coverage into 32-bit pixels, clipped to the buffer.
 */
#include "text_painter.h"

#include "utf8.h"

TextPainter::TextPainter(int pixelSize)
{
	font_.setPixelSize(pixelSize);
	// Cached so that draw can set each glyph against a baseline lying ascender pixels below y.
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

std::vector<std::string> TextPainter::wrap(const std::string &text, int maxWidth)
{
	std::vector<std::string> lines;
	std::string line;
	int lineWidth = 0;
	size_t at = 0;
	while (at < text.size())
	{
		// The next word and the spaces before it.
		size_t start = at, wordAt = text.find_first_not_of(' ', at);
		if (wordAt == std::string::npos)
			break;
		size_t end = text.find(' ', wordAt);
		if (end == std::string::npos)
			end = text.size();
		at = end;
		// Spaces before a line's first word are dropped; a run of spaces between words is kept as
		// written.
		std::string spaces = line.empty() ? std::string() : text.substr(start, wordAt - start);
		std::string word = text.substr(wordAt, end - wordAt);
		int spacesWidth = width(spaces), wordWidth = width(word);
		if (!line.empty() && lineWidth + spacesWidth + wordWidth <= maxWidth)
		{
			line += spaces + word;
			lineWidth += spacesWidth + wordWidth;
			continue;
		}
		if (!line.empty())
			lines.push_back(line);
		line.clear();
		lineWidth = 0;
		// A word too long for any line goes on as far as the edge.
		for (size_t k = 0; k < word.size();)
		{
			Utf8Char c = decodeUtf8(word, k);
			int w = font_.advance(c.codePoint);
			if (!line.empty() && lineWidth + w > maxWidth)
			{
				lines.push_back(line);
				line.clear();
				lineWidth = 0;
			}
			line += word.substr(k, c.length);
			lineWidth += w;
			k += c.length;
		}
	}
	// Empty or all-space text still yields one empty line.
	if (!line.empty() || lines.empty())
		lines.push_back(line);
	return lines;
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
		// g.top is the glyph's height above the baseline, so subtracting it from the baseline
		// gives its top row.
		int left = x + g.left, top = y + ascender_ - g.top;
		for (unsigned r = 0; r < g.rows; ++r)
			for (unsigned k = 0; k < g.width; ++k)
			{
				int px = left + (int)k, py = top + (int)r;
				int alpha = g.coverage[r * g.pitch + k];
				// stride serves as the picture's width in clipping.
				if (px < 0 || py < 0 || px >= stride || py >= height || alpha == 0)
					continue;
				uint32_t &p = pixels[py * stride + px];
				// The top byte is set so that every drawn pixel comes out opaque.
				p = blendRgb(p, colour, alpha) | 0xff000000u;
			}
		x += g.advance;
	}
}
