#ifndef STBHOST_PALETTE_H
#define STBHOST_PALETTE_H

#include "screen.h"

// The colours of the screen model as the terminal and the pictures show
// them, so that both front-ends look alike.
struct Rgb
{
	unsigned char r, g, b;
};

Rgb paletteColour(Colour colour);

// The nearest colour of a 256-colour terminal: an index into the xterm
// 6x6x6 cube (16..231).
int xtermCubeColour(Rgb rgb);

// The colours a cell is drawn in. A colour key's caption (red, green,
// yellow or blue text on a window) is shown as a coloured key with dark or
// light text, as on the remote control; every other cell as it stands.
void cellColours(const Cell &cell, Colour &fg, Colour &bg);

// Whether a glyph is one of the frame lines ─ │ ┌ ┐ └ ┘, which the
// front-ends draw as joined lines rather than font glyphs.
bool isFrameGlyph(const std::string &glyph);

#endif
