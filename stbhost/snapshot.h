#ifndef STBHOST_SNAPSHOT_H
#define STBHOST_SNAPSHOT_H

#include <stdint.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen.h"

// Pictures of the TV screen: the Screen model drawn as a 720x576 RGB PNG,
// each 8x16 cell in its colours (see palette.h), its glyph drawn with
// FreeType from the font $STBHOST_FONT or Debian's DejaVu Sans Mono, the
// frame lines drawn as joined lines. Built only with FreeType and libpng.

// A picture is 720x576 pixels, row after row, each 0xRRGGBB (the frame
// buffer's layout without its alpha byte).

// Draws the screen model into a picture; false with the reason (no font).
bool drawScreenPicture(const Screen &screen, std::vector<uint32_t> &pixels, std::string *error);

// Writes a picture as a PNG to an open file, or to `path` (as below).
bool writePicturePng(const std::vector<uint32_t> &pixels, FILE *out, std::string *error);
bool savePicturePng(const std::vector<uint32_t> &pixels, int dirfd, const std::string &path, std::string *error);

// Writes the screen's picture to an open file; false with the reason otherwise.
bool writeScreenPng(const Screen &screen, FILE *out, std::string *error);

// Writes the picture to `path`, relative paths resolved against the folder
// `dirfd` (AT_FDCWD: the working folder). The file appears whole or not at
// all (a temporary file renamed over it).
bool saveScreenPng(const Screen &screen, int dirfd, const std::string &path, std::string *error);

#endif
