#ifndef MOVORA_COPY_CHECK_H
#define MOVORA_COPY_CHECK_H

#include <cstdint>

#include <estring.h>

// What is known of a copy once its job window has closed.
struct CopyCheck
{
	eString drive;              // the device the disc was copied from
	bool finished = false;      // the job ended while the window was open
	int status = 0;             // its wait status, when it ended
	bool discMeasured = false;  // the disc's files were summed while mounted
	uint64_t discBytes = 0;     // those files, or else the disc's volume size (0: unknown)
	uint64_t copiedBytes = 0;   // the files of the copy
	bool freeKnown = false;
	uint64_t freeBytes = 0;     // left on the copy's file system
};

// The viewer's notice that the copy in `folder` is unfinished (the job was
// left, `cp` failed, the disk filled up, or the copy holds fewer bytes than
// the disc's files), saying how much of the disc it holds; "" when the copy
// is whole. When the disc could be neither mounted nor measured and
// nothing was copied, the notice says that the drive holds no readable
// disc instead of speaking of a disc of 0 bytes.
eString unfinishedCopyText(const eString &folder, const CopyCheck &check);

#endif
