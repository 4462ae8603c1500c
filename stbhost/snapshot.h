#ifndef STBHOST_SNAPSHOT_H
#define STBHOST_SNAPSHOT_H

#include <cstdio>
#include <string>
#include <vector>

#include "screen.h"

// Pictures of the TV screen: the Screen model drawn as a 720x576 RGB PNG,
// each 8x16 cell in its colours (see palette.h), its glyph drawn with
// FreeType from the font $STBHOST_FONT or Debian's DejaVu Sans Mono, the
// frame lines drawn as joined lines. Built only with FreeType and libpng.

// Draws the screen as 720x576 RGB pixels, three bytes each, row by row;
// false with the reason when no font can be had. Callable from any thread.
bool drawScreen(const Screen &screen, std::vector<unsigned char> *rgb, std::string *error);

// Encodes 720x576 RGB pixels (as drawScreen gives them) as a PNG file's
// bytes; false with the reason otherwise.
bool encodePng(const std::vector<unsigned char> &rgb, std::string *png, std::string *error);

// Writes the picture to an open file; false with the reason otherwise.
bool writeScreenPng(const Screen &screen, FILE *out, std::string *error);

// Writes the picture to `path`, relative paths resolved against the folder
// `dirfd` (AT_FDCWD: the working folder). The file appears whole or not at
// all (a temporary file renamed over it).
bool saveScreenPng(const Screen &screen, int dirfd, const std::string &path, std::string *error);

#endif
