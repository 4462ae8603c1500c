#ifndef MOVORA_MOUNT_POINT_H
#define MOVORA_MOUNT_POINT_H

// The one folder on which the plug-in's jobs mount the disc.
extern const char *const kDiscMountPoint;

// Makes the mount point when it is missing and unmounts whatever an
// earlier job left on it, so a job's own mount lands on an empty folder.
void prepareMountPoint();

// Whether a file system is mounted on the mount point now.
bool discMounted();

// Unmounts the mount point by force; nothing mounted is fine.
void releaseMountPoint();

#endif
