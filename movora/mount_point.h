#ifndef MOVORA_MOUNT_POINT_H
#define MOVORA_MOUNT_POINT_H

// The one folder on which the plug-in mounts the disc in the drive (the
// copy job, the burn's read-back and the media tools menu).
constexpr const char *kMountPoint = "/var/mnt/dvd";

// Makes the mount point when it is missing.
void makeMountPoint();

// Makes the mount point when it is missing and unmounts whatever an
// earlier job left on it, so a job's own mount lands on an empty folder.
void prepareMountPoint();

// Whether a file system is mounted on the mount point now.
bool discMounted();

// Unmounts the mount point by force; nothing mounted is fine.
void releaseMountPoint();

#endif
