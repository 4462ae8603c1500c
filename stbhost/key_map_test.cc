// The player's help line and the terminal's key map read the same tables:
// every key the player acts on can be pressed from the PC (the terminal's
// keyboard, the page's keyboard, which the host maps alike, and the page's
// buttons), and the help line names it.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ewidget.h"
#include "key_map.h"
#include "player_keys.h"
#include "remote_keys.h"

namespace
{
// The terminal keys that press the remote key (RemoteKey) during a film,
// when no text field is edited.
std::vector<int> termKeysOf(int remoteKey)
{
	std::vector<int> found;
	std::vector<int> all;
	for (int t = TermUp; t <= TermOther; ++t)
		all.push_back(t);
	for (int byte = 0x20; byte < 0x7f; ++byte)
		all.push_back(byte);
	for (int t : all)
	{
		KeyAction action = mapTerminalKey(t, KeyContext());
		if (action.kind == KeyAction::Remote && action.key == KEY_UP + remoteKey)
			found.push_back(t);
	}
	return found;
}
}

TEST(PlayerHelpLine, EveryKeyThePlayerActsOnIsReachableFromThePcAndNamed)
{
	const std::string help = playerHelpLine();
	std::ifstream page(SOURCE_DIR "/web/index.html");
	std::stringstream html;
	html << page.rdbuf();
	std::set<std::string> buttons;
	const std::string text = html.str();
	std::regex dataKey("data-key=\"([^\"]+)\"");
	for (auto m = std::sregex_iterator(text.begin(), text.end(), dataKey); m != std::sregex_iterator(); ++m)
		buttons.insert((*m)[1]);
	ASSERT_FALSE(buttons.empty()) << "no remote buttons in web/index.html";

	for (size_t i = 0; i < playerKeyCount; ++i)
	{
		const PlayerKey &row = playerKeys[i];
		for (int key = row.first; key <= row.last; ++key)
		{
			SCOPED_TRACE(remoteKeyName(key));
			EXPECT_EQ(playerActionOf(key), row.action);
			EXPECT_FALSE(termKeysOf(key).empty()) << "no key of the PC's keyboard presses it during a film";
			EXPECT_TRUE(buttons.count(remoteKeyName(key))) << "the page has no button for it";
		}
		EXPECT_NE(help.find(std::string(" ") + row.help), std::string::npos) << row.help << " in " << help;
	}
	// The title keys were once left out, and the angle key was the
	// remote's alone.
	for (const char *shown : {"Up/Down title", "a angle", "Enter pause", "Esc stop", "F12 picture"})
		EXPECT_NE(help.find(shown), std::string::npos) << shown << " in " << help;
}

// The terminal shows the player's help in rows of its width: each key's
// entry whole in one row, every one of them shown (the one line was cut
// at 80 columns, losing the seek and angle keys).
TEST(PlayerHelpLine, RowsFitTheTerminalAndKeepEveryEntryWhole)
{
	const std::string line = playerHelpLine();
	for (size_t width : std::vector<size_t>{80, 100, 60, line.size(), line.size() + 10})
	{
		SCOPED_TRACE(width);
		std::vector<std::string> rows = playerHelpRows(width);
		ASSERT_FALSE(rows.empty());
		EXPECT_EQ(rows[0].rfind(" Player: Enter pause", 0), 0u) << rows[0];
		std::string joined;
		for (const std::string &row : rows)
		{
			EXPECT_LE(row.size(), width) << row;
			joined += (joined.empty() ? "" : "  ") + row.substr(joined.empty() ? 0 : 1);
		}
		EXPECT_EQ(joined, line) << "the rows are the line, split between entries";
		EXPECT_EQ(rows.size() == 1, width >= line.size());
	}
	EXPECT_EQ(playerHelpRows(80).size(), 2u) << "an 80-column terminal";
}
