#ifndef STBHOST_KEY_MAP_H
#define STBHOST_KEY_MAP_H

#include <string>
#include <vector>

// What a key of the PC keyboard means to the host. The terminal front-end
// turns its terminal's keys into a TermKey and acts on the result; the
// mapping itself knows nothing of the terminal library.
enum TermKey
{
	// 0..255: a typed byte (Enter, Escape, Backspace and Tab arrive as the
	// named keys below, never as their bytes).
	TermUp = 0x1000, TermDown, TermLeft, TermRight, TermEnter, TermEscape, TermBackspace,
	TermF1, TermF2, TermF3, TermF4, TermF12, TermResize, TermOther,
};

struct KeyAction
{
	enum Kind { None, Remote, Text, Quit, Snapshot, Redraw } kind = None;
	int key = 0;  // with Remote: the host key (HostApp::deliverKey); with Text: the byte typed
};

// The state that changes what a key means.
struct KeyContext
{
	bool editing = false;     // the focused widget is a text field being edited
	bool hostMenu = false;    // the host's own menu is on top ('q' quits)
};

// Arrows move, Enter is OK, Escape and Backspace are EXIT, F1..F4 and r g
// y b are the colour keys, digits are the number keys, a is the remote's
// BACKSPACE (the player's angle key), q in the host's menu
// leaves it, F12 writes a picture. While a text field is edited every
// printable byte is typed, Backspace deletes and Escape ends the edit.
KeyAction mapTerminalKey(int termKey, const KeyContext &context);

// Reads the terminal's raw bytes (while the player holds the screen, when
// curses does not read them): arrows and F1..F4, F12 as xterm and the
// Linux console send them, Enter, Escape, Backspace and typed bytes.
// Consumes the whole keys at the front of `bytes`; an escape sequence not
// yet complete stays, unless `final` (nothing more came in time), when a
// lone Escape is the Escape key. Unknown sequences become TermOther.
std::vector<int> termKeysFromBytes(std::string &bytes, bool final);

// The context now: the active window's focused widget is an edited text
// field; the active window is the host's menu (titled pluginMenuTitle).
KeyContext currentKeyContext();

// The help line while the player holds the screen: each key of the
// player's own table (player_keys.h) by its terminal name, and F12.
std::string playerHelpLine();
// The same, in as many rows of at most `width` columns as it takes, an
// entry ("Up/Down title") never split between two.
std::vector<std::string> playerHelpRows(size_t width);

// The help line the front-end shows below the screen (at most 90 columns).
const char *keyHelpLine();
// The same, short enough for an 80-column terminal, with the keys that
// move a view of a screen the terminal cannot show whole.
const char *viewHelpLine();

#endif
