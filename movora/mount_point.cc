#include "mount_point.h"

#include <cstdlib>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <estring.h>

const char *const kDiscMountPoint = "/var/mnt/dvd";

void prepareMountPoint()
{
	if (access(kDiscMountPoint, F_OK) != 0)
		system("mkdir -p /var/mnt/dvd");
	releaseMountPoint();
}

bool discMounted()
{
	// A mounted folder lies on another device than the folder holding it.
	struct stat point, parent;
	eString up = eString(kDiscMountPoint) + "/..";
	return stat(kDiscMountPoint, &point) == 0 && stat(up.c_str(), &parent) == 0 && point.st_dev != parent.st_dev;
}

void releaseMountPoint()
{
	umount2(kDiscMountPoint, MNT_FORCE);
}
