#ifndef PLAYER_PLAYER_SETTINGS_H
#define PLAYER_PLAYER_SETTINGS_H

#include <string>

// The player's own settings in the box, apart from the plug-ins' settings
// window: /var/etc/vobplay.conf, lines of `key=value` ('#' starts a
// comment). Known keys:
//   language=de   the viewer's language (ISO 639-1, or a locale's name
//                 such as de_DE, as the host's --lang takes it) for the
//                 disc's menus, sound and subtitles; by default the host's language
//                 (its --lang, which the host passes on in LANGUAGE), else
//                 English.
struct PlayerSettings
{
	static const char *defaultPath() { return "/var/etc/vobplay.conf"; }

	std::string language = "en";

	// Reads the file; a missing file or key keeps the default, a bad line
	// is skipped with one log line. Anything but a regular file there (a
	// FIFO, a device, a folder) is left alone with a log line, and so is
	// what lies past the bounds of own_files.h.
	static PlayerSettings load(const std::string &path = defaultPath());
};

#endif
