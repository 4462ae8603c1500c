#ifndef PLAYER_MENU_LANGUAGE_H
#define PLAYER_MENU_LANGUAGE_H

#include <string>

// The language to ask the disc at `disc` for its menus in, for a viewer of
// `language` (two letters): that language where the disc has menus in it,
// else English where it has English ones, else `language` (libdvdnav then
// shows the disc's first). libdvdnav alone falls back to the disc's first
// menu language, which on a disc with German and English menus (in that
// order) would give a French viewer German ones. It reads the menu tables
// of the disc's IFO files with libdvdread.
std::string menuLanguageFor(const std::string &disc, const std::string &language);

#endif
