#ifndef STBHOST_CURRENT_PICTURE_H
#define STBHOST_CURRENT_PICTURE_H

#include <stdint.h>

#include <string>
#include <vector>

// What the TV shows now, as a 720x576 picture (see snapshot.h): the
// player's frame buffer while it is handed over, else the GUI's screen.
// The one source of every picture the front-ends write or show (--snapshot,
// the key script's snapshot step, F12). While the player holds the frame
// buffer it touches no GUI object, so the hand-over thread may call it.
bool currentPicture(std::vector<uint32_t> &pixels, std::string *error);

#endif
