#ifndef STBHOST_PICTURE_PNG_H
#define STBHOST_PICTURE_PNG_H

#include <stdint.h>

#include <cstdio>
#include <string>
#include <vector>

// Pictures of the TV as PNG files, with libpng. A picture is 720x576
// pixels, row after row, each 0xRRGGBB (the frame buffer's layout without
// its alpha byte): the screen's (screen_picture.h) or the player's.

// Encodes a picture as a PNG file's bytes: indexed when it has at most 256
// colours (a screen), else RGB (a film); false with the reason.
bool encodePicturePng(const std::vector<uint32_t> &pixels, std::string *png, std::string *error);

// Writes a picture as a PNG to an open file; false with the reason.
bool writePicturePng(const std::vector<uint32_t> &pixels, FILE *out, std::string *error);

// Writes a picture as a PNG to `path`, relative paths resolved against the
// folder `dirfd` (AT_FDCWD: the working folder). The file appears whole or
// not at all (a temporary file renamed over it).
bool savePicturePng(const std::vector<uint32_t> &pixels, int dirfd, const std::string &path, std::string *error);

#endif
