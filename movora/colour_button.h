#ifndef MOVORA_COLOUR_BUTTON_H
#define MOVORA_COLOUR_BUTTON_H

#include <ebutton.h>

// A button pressed by the remote control's key of its colour ("red",
// "green", "yellow", "blue"), made in the order every window of the
// plug-in makes them: place, size, shortcut and its pixmap, decoration,
// caption, help text. The caller connects its signal.
eButton *makeColourButton(eWidget *parent, ePoint position, eSize size, const char *colour,
                          const char *caption, const eString &help);

#endif
