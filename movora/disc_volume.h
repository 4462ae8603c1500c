#ifndef MOVORA_DISC_VOLUME_H
#define MOVORA_DISC_VOLUME_H

#include <cstdint>

#include <estring.h>

// What the primary volume descriptor (the 2048-byte sector at byte 32768)
// of the disc in a drive tells before anything is mounted.
struct DiscVolume
{
	// Bytes 40 to 71 up to the first NUL, fill spaces included; empty when
	// the sector cannot be read. Comes from the disc and is untrusted.
	eString label;
	// The volume space size (bytes 80-83) times the logical block size
	// (bytes 128-129), both little-endian; 0 when the sector is not an
	// ISO 9660 descriptor, so an unknown size is never taken for a small one.
	uint64_t bytes = 0;
};

// Reads sector 16 of `device` once and takes label and size from it.
DiscVolume readDiscVolume(const char *device);

#endif
