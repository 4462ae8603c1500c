#ifndef MOVORA_BURN_VERIFY_H
#define MOVORA_BURN_VERIFY_H

#include <vector>

#include <estring.h>

// The burn script's lines that follow the growisofs command: when it
// succeeded and the drive can be read back, they compare the disc with the
// title and print "Verified: the disc matches NAME", the first difference
// ("The disc does not match NAME:"), or "The disc was not verified,
// because ..." when a tool is missing or the disc cannot be read back. An
// ISO image (`image`) is compared byte for byte with the start of the disc,
// read by dd in 4096-byte blocks and then smaller ones; a DVD folder file
// by file, each file of its VIDEO_TS against the disc's (mounted on the
// mount point, in either letter case), and no file may be on the disc
// alone; the read-back's mount is undone at its end. A failed burn ends the script with growisofs's status,
// unverified. Every value is escaped.
std::vector<eString> burnVerifyLines(bool image, const eString &title, const eString &drive);

#endif
