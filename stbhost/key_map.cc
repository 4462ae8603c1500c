#include "key_map.h"

#include <string.h>

#include "etextinputfield.h"
#include "ewindow.h"
#include "hostapp.h"
#include "keynames.h"
#include "player_keys.h"
#include "plugin_menu.h"

namespace
{
KeyAction remote(eRCKey key)
{
	KeyAction action;
	action.kind = KeyAction::Remote;
	action.key = key;
	return action;
}

KeyAction typed(int byte)
{
	KeyAction action;
	action.kind = KeyAction::Text;
	action.key = byte;
	return action;
}

KeyAction only(KeyAction::Kind kind)
{
	KeyAction action;
	action.kind = kind;
	return action;
}

// The terminal's named keys and the remote keys they press: the map below
// reads it, and the help lines name the remote's keys by it.
const struct
{
	int term;
	eRCKey key;
	const char *name;
} namedKeys[] = {
	{TermEnter, KEY_OK, "Enter"}, {TermEscape, KEY_EXIT, "Esc"}, {TermLeft, KEY_LEFT, "Left"},
	{TermRight, KEY_RIGHT, "Right"}, {TermUp, KEY_UP, "Up"}, {TermDown, KEY_DOWN, "Down"},
	{TermF1, KEY_RED, "F1"}, {TermF2, KEY_GREEN, "F2"}, {TermF3, KEY_YELLOW, "F3"}, {TermF4, KEY_BLUE, "F4"},
};

// The letters that press a remote key outside a text field. The remote's
// BACKSPACE (the player's angle key) has no key of its own on the PC, whose
// Backspace is EXIT there: a presses it.
const struct
{
	char letter;
	eRCKey key;
} letterKeys[] = {
	{'r', KEY_RED}, {'g', KEY_GREEN}, {'y', KEY_YELLOW}, {'b', KEY_BLUE}, {'a', KEY_BACKSPACE},
};

// The terminal's name of a remote key (RemoteKey): its named key, its
// letter, or the digit itself.
std::string terminalName(int remoteKey)
{
	for (const auto &k : namedKeys)
		if (k.key == hostKeyOf(remoteKey))
			return k.name;
	for (const auto &k : letterKeys)
		if (k.key == hostKeyOf(remoteKey))
			return std::string(1, k.letter);
	return remoteKeyName(remoteKey);
}
}

KeyAction mapTerminalKey(int key, const KeyContext &context)
{
	switch (key)
	{
	case TermBackspace: return remote(context.editing ? KEY_BACKSPACE : KEY_EXIT);
	case TermF12: return only(KeyAction::Snapshot);
	case TermResize: return only(KeyAction::Redraw);
	default: break;
	}
	for (const auto &k : namedKeys)
		if (k.term == key)
			return remote(k.key);
	if (key < 0 || key > 0xff)
		return only(KeyAction::None);
	if (context.editing)
		return key >= 0x20 && key != 0x7f ? typed(key) : only(KeyAction::None);
	if (key >= '0' && key <= '9')
		return remote((eRCKey)(KEY_0 + (key - '0')));
	for (const auto &k : letterKeys)
		if (k.letter == key)
			return remote(k.key);
	switch (key)
	{
	case 'q': return context.hostMenu ? only(KeyAction::Quit) : only(KeyAction::None);
	case 0x0c: return only(KeyAction::Redraw);  // Ctrl-L
	default: return only(KeyAction::None);
	}
}

std::vector<int> termKeysFromBytes(std::string &bytes, bool final)
{
	static const struct
	{
		const char *seq;
		int key;
	} sequences[] = {
		{"\033[A", TermUp},    {"\033[B", TermDown},  {"\033[C", TermRight}, {"\033[D", TermLeft},
		{"\033OA", TermUp},    {"\033OB", TermDown},  {"\033OC", TermRight}, {"\033OD", TermLeft},
		{"\033OP", TermF1},    {"\033OQ", TermF2},    {"\033OR", TermF3},    {"\033OS", TermF4},
		{"\033[11~", TermF1},  {"\033[12~", TermF2},  {"\033[13~", TermF3},  {"\033[14~", TermF4},
		{"\033[[A", TermF1},   {"\033[[B", TermF2},   {"\033[[C", TermF3},   {"\033[[D", TermF4},
		{"\033[24~", TermF12}, {"\033OM", TermEnter},
	};
	std::vector<int> keys;
	while (!bytes.empty())
	{
		unsigned char c = bytes[0];
		if (c != 0x1b)
		{
			keys.push_back(c == '\r' || c == '\n' ? (int)TermEnter : c == 0x7f || c == 8 ? (int)TermBackspace : (int)c);
			bytes.erase(0, 1);
			continue;
		}
		size_t used = 0;
		bool partial = false;
		for (const auto &s : sequences)
		{
			size_t n = strlen(s.seq);
			if (bytes.compare(0, n, s.seq) == 0)
			{
				keys.push_back(s.key);
				used = n;
				break;
			}
			if (bytes.size() < n && std::string(s.seq).compare(0, bytes.size(), bytes) == 0)
				partial = true;
		}
		if (used == 0 && partial && !final)
			break;  // the rest is on its way
		if (used == 0 && bytes.size() >= 2 && (bytes[1] == '[' || bytes[1] == 'O'))
		{
			// A sequence we do not know: up to its final byte.
			used = 2;
			while (used < bytes.size() && !((unsigned char)bytes[used] >= 0x40 && (unsigned char)bytes[used] <= 0x7e))
				++used;
			used = used < bytes.size() ? used + 1 : used;
			keys.push_back(TermOther);
		}
		else if (used == 0)
		{
			keys.push_back(TermEscape);
			used = 1;
		}
		bytes.erase(0, used);
	}
	return keys;
}

const char *keyHelpLine()
{
	return " Arrows move  Enter OK  Esc/Bksp EXIT  F1-F4 or r g y b colours  0-9  q quit (menu)";
}

namespace
{
// The player's keys for a help line, one entry a key or keys ("Enter
// pause", "Up/Down title"), from the player's own table.
std::vector<std::string> playerHelpEntries()
{
	std::vector<std::string> entries;
	std::string keys;
	for (size_t i = 0; i < playerKeyCount; ++i)
	{
		const PlayerKey &k = playerKeys[i];
		keys += terminalName(k.first);
		if (k.last != k.first)
			keys += "-" + terminalName(k.last);
		if (i + 1 < playerKeyCount && std::string(playerKeys[i + 1].help) == k.help)
			keys += "/";
		else
		{
			entries.push_back(keys + " " + k.help);
			keys.clear();
		}
	}
	entries.push_back("F12 picture");
	return entries;
}

const char playerHelpStart[] = " Player: ";
}

std::string playerHelpLine()
{
	std::string line = playerHelpStart;
	for (const std::string &entry : playerHelpEntries())
		line += (line.size() > sizeof playerHelpStart - 1 ? "  " : "") + entry;
	return line;
}

std::vector<std::string> playerHelpRows(size_t width)
{
	std::vector<std::string> rows{playerHelpStart};
	bool first = true;  // no entry placed yet
	for (const std::string &entry : playerHelpEntries())
	{
		if (!first && rows.back().size() + 2 + entry.size() > width)
			rows.push_back(" " + entry);
		else
			rows.back() += (first ? "" : "  ") + entry;
		first = false;
	}
	for (std::string &row : rows)
		if (row.size() > width)
			row.resize(width);  // a terminal narrower than one entry
	return rows;
}

const char *viewHelpLine()
{
	return " Arrows  Enter OK  Esc EXIT  r g y b colours  0-9  PgUp/PgDn more  q quit";
}

KeyContext currentKeyContext()
{
	KeyContext context;
	eWindow *w = HostApp::getInstance()->activeWindow();
	if (!w)
		return context;
	auto *field = dynamic_cast<eTextInputField *>(w->getFocus());
	context.editing = field && field->isEditing();
	context.hostMenu = w->getText() == pluginMenuTitle;
	return context;
}
