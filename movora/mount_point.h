#ifndef MOVORA_MOUNT_POINT_H
#define MOVORA_MOUNT_POINT_H

// The one folder on which the plug-in mounts the disc in the drive (the
// copy job and the media tools menu).
constexpr const char *kMountPoint = "/var/mnt/dvd";

#endif
