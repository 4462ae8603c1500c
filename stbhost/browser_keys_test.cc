/*
 * Checks named keys, printable characters including a two-byte one, and the refusal of unknown
 * names, empty, longer, control and cut-short strings.
 */
#include "browser_keys.h"

#include <gtest/gtest.h>

#include "key_map.h"

TEST(BrowserKeys, NamesTheTerminalKeysAndRefusesTheRest)
{
	struct Case { const char *name; bool ok; std::vector<int> keys; };
	const Case cases[] = {
		{"ArrowUp", true, {TermUp}},
		{"Enter", true, {TermEnter}},
		{"Escape", true, {TermEscape}},
		{"Backspace", true, {TermBackspace}},
		{"F2", true, {TermF2}},
		{"F12", true, {TermF12}},
		{"g", true, {'g'}},
		{"7", true, {'7'}},
		{" ", true, {' '}},
		{"\xc3\xa4", true, {0xc3, 0xa4}},     // ä as its UTF-8 bytes
		{"Shift", false, {}},
		{"F5", false, {}},
		{"", false, {}},
		{"ab", false, {}},
		{"\n", false, {}},
		{"\x7f", false, {}},
		{"\xc3", false, {}},                  // a character cut short
		{"\xc3\xa4x", false, {}},
	};
	for (const Case &c : cases)
	{
		// Starts non-empty, so a passing case also shows that the list is cleared before it is
		// filled.
		std::vector<int> keys{-1};
		EXPECT_EQ(termKeysOfBrowserKey(c.name, &keys), c.ok) << c.name;
		if (c.ok)
		{
			EXPECT_EQ(keys, c.keys) << c.name;
		}
	}
}
