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

#endif
