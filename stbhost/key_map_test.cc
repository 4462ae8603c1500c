// The player's help line and the terminal's key map read the same tables:
// every terminal key that presses a remote key the player acts on is named
// in the help line.

#include <gtest/gtest.h>

#include "ewidget.h"
#include "key_map.h"
#include "player_keys.h"

TEST(PlayerHelpLine, NamesEveryKeyThePlayerActsOn)
{
	const std::string help = playerHelpLine();
	struct Case { int term; const char *name; };
	const Case cases[] = {
		{TermEnter, "Enter"}, {TermEscape, "Esc"}, {TermLeft, "Left"}, {TermRight, "Right"}, {TermUp, "Up"},
		{TermDown, "Down"}, {TermF1, "F1"}, {TermF2, "F2"}, {TermF3, "F3"}, {TermF4, "F4"}, {'5', "0-9"},
	};
	for (const Case &c : cases)
	{
		KeyAction action = mapTerminalKey(c.term, KeyContext());
		ASSERT_EQ(action.kind, KeyAction::Remote) << c.name;
		EXPECT_NE(playerActionOf(action.key - KEY_UP), playerNothing) << c.name;
		EXPECT_NE(help.find(c.name), std::string::npos) << c.name << " in " << help;
	}
	// The title keys were once left out.
	EXPECT_NE(help.find("Up/Down title"), std::string::npos) << help;
	EXPECT_NE(help.find("F12 picture"), std::string::npos) << help;
}
