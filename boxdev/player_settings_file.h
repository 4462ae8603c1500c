#ifndef BOXDEV_PLAYER_SETTINGS_FILE_H
#define BOXDEV_PLAYER_SETTINGS_FILE_H

#include <string>

// The box's player settings, which the host writes at its start and the
// player reads as it opens a disc: a small text file of KEY=VALUE lines.
// Today one key: `language`, the viewer's language as two lower-case
// letters ("de"), which the player prefers for a disc's menus, sound and
// subtitles. Where the file or the key is missing or not understood the
// player takes English.
namespace PlayerSettingsFile
{
inline const char *defaultPath() { return "/var/vobplay/settings"; }
const char *const defaultLanguage = "en";

// The two-letter code of a language or locale name ("de", "de_DE.UTF-8",
// "DE"), or "" when it names none ("C", "POSIX", "").
std::string languageCode(const std::string &name);
// Writes the file with `language` (a language or locale name), anew beside
// it and renamed into place; false with why.
bool write(const std::string &path, const std::string &language, std::string *error);
// The language the file holds, or defaultLanguage.
std::string readLanguage(const std::string &path = defaultPath());
}

#endif
