#include "visible_text.h"

#include "utf8.h"

namespace
{
// Printable ASCII: the bytes that need no look at all.
bool plain(unsigned char b)
{
	return b >= 0x20 && b < 0x7F;
}

void appendCaret(std::string &out, unsigned char control)
{
	if (control < 0x80)
	{
		out += '^';
		out += (char)(control ^ 0x40);
	}
	else
	{
		out += "^[";
		out += (char)(control - 0x40);
	}
}
}

std::string visibleText(std::string text, bool keepLineBreaks)
{
	// Most lines are plain ASCII (a log line, a file name): they are given
	// back as they are, without decoding.
	size_t at = 0;
	while (at < text.size() && plain((unsigned char)text[at]))
		++at;
	if (at == text.size())
		return text;

	std::string out(text, 0, at);
	out.reserve(text.size() + 8);
	while (at < text.size())
	{
		unsigned char b = (unsigned char)text[at];
		if (plain(b))
		{
			out += (char)b;
			++at;
			continue;
		}
		if (b == '\n' && keepLineBreaks)
		{
			out += '\n';
			++at;
			continue;
		}
		if (b < 0x80)
		{
			appendCaret(out, b);
			++at;
			continue;
		}
		// The host's one decoder: an overlong form (E0 80 9B for ESC) is no
		// character, so its bytes are judged one by one below.
		Utf8Char ch = decodeUtf8(text, at);
		if (ch.valid && !(ch.codePoint >= 0x80 && ch.codePoint <= 0x9F))
			out.append(text, at, ch.length);
		else if (ch.valid)
			appendCaret(out, (unsigned char)ch.codePoint);  // a C1 control spelt in UTF-8
		else if (b <= 0x9F)
			appendCaret(out, b);  // a C1 control as a byte of its own
		else
			out += (char)b;       // a byte that starts no character and controls nothing
		at += ch.length;
	}
	return out;
}
