/*
 * Checks decodeUtf8 on well-formed characters of one to four bytes and on each kind of malformed
 * input, all of which must come back as one invalid U+FFFD of length 1.
 */
#include "utf8.h"

#include <gtest/gtest.h>

TEST(Utf8Test, DecodesWellFormedCharactersAndTakesOneByteOfAnythingElse)
{
	struct Case
	{
		const char *text;
		uint32_t codePoint;
		size_t length;
		bool valid;
	} cases[] = {
		{"a", 'a', 1, true},
		{"\xc3\xa4x", 0xE4, 2, true},                // ä
		{"\xe2\x94\x80", 0x2500, 3, true},           // ─
		{"\xf0\x9f\x8e\xac", 0x1F3AC, 4, true},      // a four-byte character
		{"\xc3", 0xFFFD, 1, false},                  // cut short
		{"\xe2\x94", 0xFFFD, 1, false},
		{"\xa4", 0xFFFD, 1, false},                  // a stray continuation byte
		{"\xc3x", 0xFFFD, 1, false},                 // a missing continuation byte
		{"\xc0\x80", 0xFFFD, 1, false},              // overlong
		{"\xe0\x80\xaf", 0xFFFD, 1, false},
		{"\xed\xa0\x80", 0xFFFD, 1, false},          // a surrogate
		{"\xf4\x90\x80\x80", 0xFFFD, 1, false},      // beyond U+10FFFF
		{"\xf8\x88\x80\x80\x80", 0xFFFD, 1, false},  // no UTF-8 lead byte
		{"\xff", 0xFFFD, 1, false},
	};
	for (const Case &c : cases)
	{
		Utf8Char ch = decodeUtf8(c.text);
		EXPECT_EQ(c.codePoint, ch.codePoint) << c.text;
		EXPECT_EQ(c.length, ch.length) << c.text;
		EXPECT_EQ(c.valid, ch.valid) << c.text;
	}
	// Both empty text and an offset at the end give length 0, the only case without a character.
	EXPECT_EQ(0u, decodeUtf8("").length);
	EXPECT_EQ(0u, decodeUtf8("ab", 2).length);
	// From offset 1, the decoder reads the two-byte ä that follows the x.
	EXPECT_EQ(0xE4u, decodeUtf8("x\xc3\xa4", 1).codePoint);
}
