#ifndef MOVORA_BURN_LABEL_H
#define MOVORA_BURN_LABEL_H

#include <estring.h>

// The volume label a DVD folder is burned with: the folder's own name (the
// last part of `folder`), cut to ISO 9660's 32 bytes at a character
// boundary, so copying the disc back gives the folder's name again.
eString burnLabel(const eString &folder);

#endif
