#ifndef STBHOST_BROWSER_KEYS_H
#define STBHOST_BROWSER_KEYS_H

#include <string>
#include <vector>

// A browser's key (KeyboardEvent.key: "ArrowUp", "Enter", "F2", "g", "ä",
// ...) as the terminal keys it stands for (key_map.h), so the page's
// keyboard means what the terminal's does. A printable character gives
// its UTF-8 bytes; false for a key the terminal does not know.
bool termKeysOfBrowserKey(const std::string &name, std::vector<int> *termKeys);

// The names of the browser's keys that are not characters, in the order
// of the table above (arrows, Enter, Escape, Backspace, F1..F4, F12).
std::vector<std::string> namedBrowserKeys();

#endif
