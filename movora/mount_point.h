#ifndef MOVORA_MOUNT_POINT_H
#define MOVORA_MOUNT_POINT_H

#include <estring.h>

// The one folder on which the plug-in mounts the disc in the drive (the
// copy job, the burn's read-back and the media tools menu).
constexpr const char *kMountPoint = "/var/mnt/dvd";

// The shell line that mounts `device` (escaped already by the caller) on
// the mount point: "mount DEVICE /var/mnt/dvd".
eString mountLine(const eString &device);

// Makes the mount point when it is missing: "mkdir -p /var/mnt/dvd", or
// "mkdir /var/mnt/dvd" without `withParents` (the media tools menu's).
void makeMountPoint(bool withParents = true);

// Makes the mount point when it is missing and unmounts whatever an
// earlier job left on it, so a job's own mount lands on an empty folder.
void prepareMountPoint();

// Whether a file system is mounted on the mount point now.
bool discMounted();

// Unmounts the mount point by force. Whether something was unmounted:
// callers that only want it empty may ignore it, nothing mounted is fine.
bool releaseMountPoint();

#endif
