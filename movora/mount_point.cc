#include "mount_point.h"

#include <cstdlib>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

eString mountLine(const eString &device)
{
	// The point needs no escape: every byte of it is safe in a word.
	return eString("mount ") + device + " " + kMountPoint;
}

void makeMountPoint(bool withParents)
{
	if (access(kMountPoint, F_OK) != 0)
		system((eString(withParents ? "mkdir -p " : "mkdir ") + kMountPoint).c_str());
}

void prepareMountPoint()
{
	makeMountPoint();
	releaseMountPoint();
}

bool discMounted()
{
	// A mounted folder lies on another device than the folder holding it.
	struct stat point, parent;
	eString up = eString(kMountPoint) + "/..";
	return stat(kMountPoint, &point) == 0 && stat(up.c_str(), &parent) == 0 && point.st_dev != parent.st_dev;
}

bool releaseMountPoint()
{
	return umount2(kMountPoint, MNT_FORCE) == 0;
}
