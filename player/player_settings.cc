/*
 * Finds the viewer's language: "en" unless the host's LANGUAGE names a usable one, and then the
 * file's language line, which wins over both. Every line other than a usable language line is
 * skipped, and only the first one is logged.
 */
#include "player_settings.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "own_files.h"

namespace
{
// "de", "de_DE.UTF-8", "de:en": the first language's two letters.
std::string languageCode(const std::string &text)
{
	if (text.size() < 2)
		return std::string();
	std::string code;
	for (int i = 0; i < 2; ++i)
	{
		char c = text[i];
		if (c >= 'A' && c <= 'Z')
			c = (char)(c - 'A' + 'a');
		if (c < 'a' || c > 'z')
			return std::string();
		code += c;
	}
	// A third character must separate the code from the rest, so "de_DE.UTF-8" gives "de" while
	// "german" gives nothing.
	if (text.size() > 2 && text[2] != '_' && text[2] != '.' && text[2] != ':' && text[2] != '-' && text[2] != '@')
		return std::string();
	return code;
}
}

PlayerSettings PlayerSettings::load(const std::string &path)
{
	PlayerSettings s;
	const char *host = getenv("LANGUAGE");
	std::string code = languageCode(host ? host : "");
	// "C.UTF-8" passes the check as "c", which is a locale and not a language, so the default
	// stays.
	if (!code.empty() && code != "c")
		s.language = code;
	std::vector<std::string> lines;
	bool told = false, warned = false;
	readOwnFile(path, &lines, &told);
	for (const std::string &line : lines)
	{
		if (line.empty() || line[0] == '#')
			continue;
		size_t eq = line.find('=');
		// A line without '=' becomes a key with an empty value and falls to the skipped branch.
		std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
		// The host's own way of naming it (de_DE, de_DE.UTF-8) means the
		// same language here.
		if (key == "language" && !languageCode(value).empty())
			s.language = languageCode(value);
		else if (!warned)
		{
			fprintf(stderr, "vobplay: %s: line \"%s\" skipped\n", path.c_str(), line.substr(0, 60).c_str());
			warned = true;
		}
	}
	return s;
}
