/*
 * Turns a browser key name into terminal keys: a name in the table gives its one terminal key, and
 * any other name must hold exactly one valid UTF-8 character that is not a control character,
 * which then gives its bytes.
 */
#include "browser_keys.h"

#include "key_map.h"
#include "utf8.h"

namespace
{
struct Named
{
	const char *name;
	int termKey;
};

const Named namedKeys[] = {
	{"ArrowUp", TermUp},       {"ArrowDown", TermDown}, {"ArrowLeft", TermLeft}, {"ArrowRight", TermRight},
	{"Enter", TermEnter},      {"Escape", TermEscape},  {"Backspace", TermBackspace},
	{"F1", TermF1},            {"F2", TermF2},          {"F3", TermF3},          {"F4", TermF4},
	{"F12", TermF12},
};

// The length of the one UTF-8 character `s` holds, or 0.
size_t oneCharacter(const std::string &s)
{
	Utf8Char ch = decodeUtf8(s);
	return ch.valid && ch.length == s.size() ? ch.length : 0;
}
}

bool termKeysOfBrowserKey(const std::string &name, std::vector<int> *termKeys)
{
	// Cleared first, so a refused key leaves the list empty.
	termKeys->clear();
	for (const Named &k : namedKeys)
		if (name == k.name)
		{
			termKeys->push_back(k.termKey);
			return true;
		}
	// Control characters come as named keys, never as themselves.
	if (!oneCharacter(name) || (unsigned char)name[0] < 0x20 || name[0] == 0x7f)
		return false;
	// Each byte goes in as its unsigned value, so ä gives 0xc3 then 0xa4.
	for (unsigned char c : name)
		termKeys->push_back(c);
	return true;
}

std::vector<std::string> namedBrowserKeys()
{
	std::vector<std::string> names;
	for (const Named &k : namedKeys)
		names.push_back(k.name);
	return names;
}
