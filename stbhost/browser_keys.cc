#include "browser_keys.h"

#include "key_map.h"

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
	if (s.empty())
		return 0;
	unsigned char c = s[0];
	size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
	if (n != s.size())
		return 0;
	for (size_t i = 1; i < n; ++i)
		if (((unsigned char)s[i] & 0xC0) != 0x80)
			return 0;
	return n;
}
}

bool termKeysOfBrowserKey(const std::string &name, std::vector<int> *termKeys)
{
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
