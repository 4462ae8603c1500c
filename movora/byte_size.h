#ifndef MOVORA_BYTE_SIZE_H
#define MOVORA_BYTE_SIZE_H

#include <cstdint>

#include <estring.h>

// A size for the viewer: "512 bytes", "1.5 MB", "4.38 GB" (units of 1024).
eString byteSize(uint64_t bytes);

// How much of `whole` `part` is, in whole percent, 0 to 100; 0 when whole
// is 0.
int percentOf(uint64_t part, uint64_t whole);

#endif
