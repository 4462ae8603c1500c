/*
 * Decodes the one UTF-8 character at a byte offset, and turns anything malformed into a
 * single-byte invalid U+FFFD.
 */
#include "utf8.h"

Utf8Char decodeUtf8(const std::string &text, size_t at)
{
	Utf8Char ch;
	if (at >= text.size())
		return ch;
	unsigned char c = text[at];
	ch.length = 1;
	ch.codePoint = 0xFFFD;
	if (c < 0x80)
	{
		ch.codePoint = c;
		ch.valid = true;
		return ch;
	}
	size_t n = utf8Length(c);
	if (n == 0 || at + n > text.size())
		return ch;
	// The lead byte keeps 7-n payload bits; for n=3, 0x7F>>3 = 0x0F masks the four x bits of
	// 1110xxxx.
	uint32_t cp = c & (0x7F >> n);
	for (size_t k = 1; k < n; ++k)
	{
		unsigned char b = text[at + k];
		if (!isUtf8Continuation(b))
			return ch;
		cp = cp << 6 | (b & 0x3F);
	}
	// The shortest form only, and only scalar values.
	static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
	// For example, C0 80 decodes to 0, which is below least[2]=0x80, so it is rejected as
	// overlong.
	if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
		return ch;
	ch.codePoint = cp;
	ch.length = n;
	ch.valid = true;
	return ch;
}
