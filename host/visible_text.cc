#include "visible_text.h"

namespace
{
// The length of the well-formed UTF-8 character at `at`, or 0.
size_t characterAt(const std::string &s, size_t at, unsigned *codePoint)
{
	unsigned char b = (unsigned char)s[at];
	size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
	if (length == 0 || at + length > s.size())
		return 0;
	unsigned cp = b & (0xFF >> (length + 1));
	for (size_t i = 1; i < length; ++i)
	{
		unsigned char c = (unsigned char)s[at + i];
		if ((c & 0xC0) != 0x80)
			return 0;
		cp = cp << 6 | (c & 0x3F);
	}
	*codePoint = cp;
	return length;
}
}

std::string visibleText(const std::string &text, bool keepLineBreaks)
{
	std::string out;
	out.reserve(text.size());
	for (size_t at = 0; at < text.size();)
	{
		unsigned char b = (unsigned char)text[at];
		if (b < 0x20 || b == 0x7F)
		{
			if (b == '\n' && keepLineBreaks)
				out += '\n';
			else
			{
				out += '^';
				out += (char)(b ^ 0x40);
			}
			++at;
			continue;
		}
		if (b < 0x80)
		{
			out += (char)b;
			++at;
			continue;
		}
		unsigned cp = 0;
		size_t length = characterAt(text, at, &cp);
		if (length > 0 && !(cp >= 0x80 && cp <= 0x9F))
		{
			out.append(text, at, length);
			at += length;
			continue;
		}
		if (length > 0)
			b = (unsigned char)cp;  // a C1 control spelt in UTF-8
		else
			length = 1;             // a byte that starts no character
		if (b >= 0x80 && b <= 0x9F)
		{
			out += "^[";
			out += (char)(b - 0x40);
		}
		else
			out += (char)b;
		at += length;
	}
	return out;
}
