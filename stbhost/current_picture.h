#ifndef STBHOST_CURRENT_PICTURE_H
#define STBHOST_CURRENT_PICTURE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "screen.h"

// What the TV shows now, as a 720x576 picture (see picture_png.h): the
// player's frame buffer while it is handed over, else the GUI's screen.
// The one place that decides between the two, for every picture the
// front-ends write or show (--snapshot, the key script's snapshot step,
// F12 in the terminal or on the web page, the web page's live picture).
//
// `gui`: the GUI's screen as the caller last had it handed over; null
// means HostApp's own, which only the GUI thread may draw. Any thread may
// call it: off the GUI thread without `gui` it answers only while the
// player holds the frame buffer, and otherwise says why it cannot.
bool currentPicture(std::vector<uint32_t> &pixels, std::string *error, const Screen *gui = nullptr);

#endif
