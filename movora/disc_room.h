#ifndef MOVORA_DISC_ROOM_H
#define MOVORA_DISC_ROOM_H

#include <cstdint>

#include <estring.h>

// The bytes free to an ordinary user on the file system of `folder`;
// `known` is false when it cannot be measured.
uint64_t freeBytes(const eString &folder, bool *known);

// Whether the disc of `discBytes` fits into `folder`. When it does not, a
// message box tells the viewer the space needed and the space free, and
// the answer is false. A disc of unknown size (0) or a folder that cannot
// be measured is let through: the copy then reports for itself.
bool roomForDisc(const eString &folder, uint64_t discBytes);

#endif
