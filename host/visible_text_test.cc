#include "visible_text.h"

#include <gtest/gtest.h>

#include "utf8.h"

TEST(VisibleText, ControlsBecomeCaretFormsAndTheRestStays)
{
	struct Case { std::string in, out; };
	const Case cases[] = {
		{"plain MOVIE_1", "plain MOVIE_1"},
		{"\x1b[2J", "^[[2J"},
		{"\x1b]52;c;cHduZWQ=\x07", "^[]52;c;cHduZWQ=^G"},
		{"\x1b]0;PWN\x07", "^[]0;PWN^G"},
		{"a\tb\rc\nd\x7f", "a^Ib^Mc^Jd^?"},
		{std::string("nul\0x", 5), "nul^@x"},
		{"\xc2\x9b" "2J", "^[[2J"},     // CSI as a UTF-8 character
		{"\x9b" "2J", "^[[2J"},         // CSI as a byte of its own
		{"\xc2\x85", "^[E"},            // NEL
		{"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xac", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xac"},
		{"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
		{"\xff\xfe", "\xff\xfe"},       // not UTF-8 and no control: left alone
		{"cut \xc2", "cut \xc2"},
		{"\xe0\x80\x9b" "2J", "\xe0^[@^[[2J"},  // ESC in an overlong form
		{"\xc0\x9b", "\xc0^[["},                 // CSI in an overlong form
		{"\xe0\x82\x9b", "\xe0^[B^[["},
		{"\xed\xa0\x80", "\xed\xa0^[@"},         // a surrogate is no character
	};
	for (const Case &c : cases)
	{
		std::string once = visibleText(c.in);
		EXPECT_EQ(once, c.out) << c.in;
		EXPECT_EQ(visibleText(once), once) << "a second pass changes nothing";
		for (unsigned char b : once)
			EXPECT_FALSE(b < 0x20 || b == 0x7f) << c.in;
		// Nor does any character the result spells, read as the host reads it.
		for (size_t at = 0; at < once.size(); at += decodeUtf8(once, at).length)
		{
			uint32_t cp = decodeUtf8(once, at).codePoint;
			EXPECT_FALSE(cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) << c.in;
		}
	}
}

TEST(VisibleText, ScreensKeepTheirLineBreaks)
{
	EXPECT_EQ(visibleText("row 1\x1b[H\nrow 2\n", true), "row 1^[[H\nrow 2\n");
	EXPECT_EQ(visibleText("row 1\nrow 2"), "row 1^Jrow 2");
}
