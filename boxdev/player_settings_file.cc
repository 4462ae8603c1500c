/*
 * Reads and writes the player settings file as language= lines. Written files hold a two-letter
 * code produced by languageCode and replace the old file by rename. Reading keeps the last valid
 * language line and otherwise returns defaultLanguage.
 */
#include "player_settings_file.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlayerSettingsFile
{
std::string languageCode(const std::string &name)
{
	// Two letters, then the end or a separator: "de_DE.UTF-8" gives "de", while "POSIX" and
	// "english" give "".
	if (name.size() < 2 || !isalpha((unsigned char)name[0]) || !isalpha((unsigned char)name[1]) ||
	    (name.size() > 2 && name[2] != '_' && name[2] != '-' && name[2] != '.' && name[2] != '@' && name[2] != ':'))
		return std::string();
	std::string code = name.substr(0, 2);
	for (char &c : code)
		c = (char)tolower((unsigned char)c);
	return code;
}

bool write(const std::string &path, const std::string &language, std::string *error)
{
	std::string code = languageCode(language);
	if (code.empty())
		code = defaultLanguage;
	size_t slash = path.rfind('/');
	// Makes one missing parent folder; its failure shows up at fopen.
	if (slash != std::string::npos && slash > 0)
		mkdir(path.substr(0, slash).c_str(), 0755);
	const std::string temp = path + ".new";
	FILE *f = fopen(temp.c_str(), "we");
	if (!f)
	{
		*error = temp + ": " + strerror(errno);
		return false;
	}
	bool written = fprintf(f, "language=%s\n", code.c_str()) > 0;
	written = fclose(f) == 0 && written;
	// Renaming a complete file into place means a reader sees either the old file or the new one.
	// On failure the temp file is removed.
	if (!written || rename(temp.c_str(), path.c_str()) != 0)
	{
		*error = path + ": " + strerror(errno);
		unlink(temp.c_str());
		return false;
	}
	return true;
}

std::string readLanguage(const std::string &path)
{
	std::string language = defaultLanguage;
	FILE *f = fopen(path.c_str(), "re");
	if (!f)
		return language;
	char line[256];
	while (fgets(line, sizeof line, f))
	{
		line[strcspn(line, "\r\n")] = 0;
		if (strncmp(line, "language=", 9) == 0)
		{
			std::string code = languageCode(line + 9);
			// Only exactly two letters count, so "language=DE" gives "de" but "language=de_DE" is
			// ignored.
			if (!code.empty() && strlen(line + 9) == 2)
				language = code;
		}
	}
	fclose(f);
	return language;
}
}
