#ifndef BOXDEV_UTF8_H
#define BOXDEV_UTF8_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// One UTF-8 character of a text: its code point and its length in bytes.
struct Utf8Char
{
	uint32_t codePoint = 0;
	size_t length = 0;   // 0 only at the end of the text
	bool valid = false;  // false: a byte that starts no well-formed character
};

// The character that starts at byte `at` of `text`. A byte that starts no
// well-formed character (a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate, beyond U+10FFFF, 0xF8..0xFF) is one
// character of one byte, U+FFFD, so any text lays out and nothing is
// skipped. The one UTF-8 decoder of the host, its front-ends and the player.
Utf8Char decodeUtf8(const std::string &text, size_t at = 0);

// What a single byte says of the character it belongs to, for text that
// arrives a byte at a time (a field's keys): the bytes a character it
// starts takes (1 for ASCII, 2 to 4 for a lead byte), or 0 for a byte that
// starts none (a continuation byte, 0xF8..0xFF). decodeUtf8 goes by it.
inline size_t utf8Length(unsigned char lead)
{
	return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
}
inline bool isUtf8Continuation(unsigned char b)
{
	return (b & 0xC0) == 0x80;
}

#endif
