#ifndef PLAYER_PLAYER_SETTINGS_H
#define PLAYER_PLAYER_SETTINGS_H

#include <string>
#include <vector>

// The languages the player asks a disc for, from the box's player settings
// (boxdev/player_settings_file.h): the viewer's language for sound and
// subtitles, which a disc's program may look at to choose its streams and
// which the player prefers where the disc leaves it the choice; and for
// the menus the viewer's language where the disc has menus in it, else
// English where it has English ones (libdvdnav alone would take the disc's
// first language then).
struct PlayerLanguages
{
	std::string menus, sound;
};
PlayerLanguages playerLanguages(const std::string &disc, const std::string &settingsPath);

// The audio stream to play where the viewer has not chosen one: the disc's
// own pick (`active`), unless that is only the place's first stream (which
// libdvdnav falls back to when the disc's program chose none) and another
// stream is in the viewer's `language`, or else in English. `languages`
// holds each stream's language ("" where the disc does not say).
int audioStreamFor(const std::vector<int> &streams, const std::vector<std::string> &languages, int active,
                   const std::string &language);

// The menu language of the disc at `disc` for a viewer of `language`.
std::string menuLanguageFor(const std::string &disc, const std::string &language);

#endif
