#ifndef PLAYER_DISC_FILES_H
#define PLAYER_DISC_FILES_H

#include <string>

// Looks at the disc's files before libdvdread opens them: libdvdread opens
// and reads them as they come, and a FIFO in a VOB's place would hold the
// player for good, a link to /dev/zero feed it without end. In a DVD
// folder (the folder itself, its VIDEO_TS or video_ts), each IFO, BUP and
// VOB file must be a regular file (a link to one is followed); an image
// must be a regular file or a block device (a drive). False with the
// reason for the viewer, naming the file; true otherwise (a disc that is
// not there at all is left to libdvdread to report).
bool checkDiscFiles(const std::string &path, std::string *why);

#endif
