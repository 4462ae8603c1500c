#ifndef STBHOST_SCREEN_PICTURE_H
#define STBHOST_SCREEN_PICTURE_H

#include <stdint.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen.h"

// The screen's picture: the Screen model drawn as 720x576 pixels, each
// 8x16 cell in its colours (see palette.h), its glyph drawn in the box's
// font (GlyphFont: $STBHOST_FONT or Debian's DejaVu Sans Mono), the frame
// lines drawn as joined lines. Built only with FreeType.

// Draws the screen model into a picture (see picture_png.h for its
// layout); false with the reason (no font). Callable from any thread.
bool drawScreenPicture(const Screen &screen, std::vector<uint32_t> &pixels, std::string *error);

// Writes the screen's picture as a PNG to an open file; false with the reason otherwise.
bool writeScreenPng(const Screen &screen, FILE *out, std::string *error);

// Writes the screen's picture as a PNG to `path` (see savePicturePng).
bool saveScreenPng(const Screen &screen, int dirfd, const std::string &path, std::string *error);

#endif
