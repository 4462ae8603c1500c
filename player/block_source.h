#ifndef PLAYER_BLOCK_SOURCE_H
#define PLAYER_BLOCK_SOURCE_H

#include <stdint.h>

// Where the decoder's program stream comes from: a title read straight
// (the bench's DvdTitle) or the disc as its own navigation plays it
// (DiscNavigator).
class BlockSource
{
public:
	virtual ~BlockSource() = default;
	// Reads the next bytes (whole 2048-byte blocks); 0 at the end of what
	// plays without a break, -1 on a read error.
	virtual int read(uint8_t *buf, int size) = 0;
};

#endif
