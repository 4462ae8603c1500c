#ifndef MOVORA_DVD_LAYOUT_H
#define MOVORA_DVD_LAYOUT_H

#include <estring.h>

// "VIDEO_TS" or "AUDIO_TS" for those folder names in any letter case;
// any other name unchanged.
eString dvdVideoFolderName(const eString &name);

// VIDEO_TS.IFO/.BUP/.VOB and VTS_nn_n.IFO/.BUP/.VOB in upper case for those
// file names in any letter case; any other name unchanged.
eString dvdVideoFileName(const eString &name);

// Gives a copied disc in `folder` the layout DVD-Video requires: every
// file and folder becomes writable by its owner (a copy keeps the disc's
// read-only modes), then the video_ts and audio_ts folders and the
// DVD-Video files in them take their upper-case names. A rename never
// replaces an existing entry, so two names that differ only in case both
// stay. Returns the number of entries that kept a lower-case name for
// that reason. A `folder` that is no folder (a link to one, say) is left
// alone.
int makeDvdLayout(const eString &folder);

#endif
