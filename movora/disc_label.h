#ifndef MOVORA_DISC_LABEL_H
#define MOVORA_DISC_LABEL_H

#include <functional>

#include <estring.h>

// The ISO 9660 volume label of the disc in `device`: bytes 40 to 71 of the
// sector at byte 32768, up to the first NUL, fill spaces included. Empty
// when the device cannot be opened or read. The label comes from the disc
// and is untrusted.
eString readDiscLabel(const char *device);

// A single, safe folder name made from a label: spaces dropped, "/" and
// control bytes (DEL included) turned into "_", every other byte as it is
// (so a UTF-8 label keeps its letters), never "." or "..". An empty result
// gives "New_Folder".
eString discFolderName(const eString &label);

// The first free candidate of X, X_1, ..., X_9, X_10, X_111, X_1112, ...:
// after "_1" each pass drops the last character and appends a counter that
// starts at 2. `taken` tells whether a candidate is in use.
eString numberedName(const eString &name, const std::function<bool(const eString &)> &taken);

// numberedName against the names that exist in `folder`.
eString freeFolderName(const eString &folder, const eString &name);

#endif
