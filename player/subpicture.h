#ifndef PLAYER_SUBPICTURE_H
#define PLAYER_SUBPICTURE_H

#include <stdint.h>

#include <vector>

// One decoded DVD subpicture (a subtitle or a menu's button picture): a
// rectangle of 2-bit pixel codes in the 720x576 picture's coordinates, the
// colour 0xAARRGGBB its own commands give each code, and whether the disc
// forces it on screen.
struct Subpicture
{
	int x = 0, y = 0, w = 0, h = 0;
	std::vector<uint8_t> codes;  // w*h codes 0-3
	uint32_t colours[4] = {0, 0, 0, 0};
	bool forced = false;
	// When it goes off, in seconds on the stream's clock; below 0 it stays
	// until the next one.
	double end = -1;
	bool empty() const { return w <= 0 || h <= 0; }
};

#endif
