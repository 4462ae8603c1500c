#ifndef HOST_BOX_H
#define HOST_BOX_H

#include <string>
#include <vector>

// The box sandbox. The plug-ins use the receiver's fixed paths (/hdd,
// /var/tmp, /var/mnt, /var/dvd, /usr/dvd, /tmp, /dev/cdroms, ...). enterBox
// moves the calling process into a private mount namespace whose root is a
// fresh tmpfs: the machine's /usr, /etc and the given folders are bound in,
// /proc is mounted anew, /dev is a private tmpfs with the few nodes the box
// needs, and /hdd, /var, /tmp, /usr/dvd and /dev/cdroms are the box's own.
// The machine's folders (the given ones and /sys included) are read-only:
// nothing the remote control sets, a title folder or a drive, can change
// the PC's own files. Only the box's own /hdd, /var, /tmp and drive are
// writable, and the folders named in STBHOST_BOX_WRITABLE (a colon list,
// for the sanitizers' reports and the like), bound at their own paths.
// With `titles` set, that folder of the PC is the box's /hdd/dvd: opened
// without following a link at its name, bound as opened, nosuid and
// nodev, and, built by the machine's root, idmapped so that the box's root
// writes there as the folder's owner (see TitlesFolder in box.cc).
// With `persist` set, /hdd, /var and the virtual writer (its tray and
// shelf) come from that folder and outlive the process; otherwise
// everything vanishes with it. With `drive` set, the box's drive is that
// block device instead, its node bound into the box's private /dev.
// Once built, the box is entered through a user and mount namespace of its
// own, so every mount is locked; built by the machine's root, the box's
// root is nobody (65534) on the machine, otherwise the caller. The process
// ends as the box's first process, in a PID namespace and a session of its
// own (see box.cc). Must be called while the process has one thread.
struct BoxOptions
{
	std::string persist;                 // folder that keeps the box, or empty
	std::string drive;                   // a machine's block device the box's drive is, or empty
	std::vector<std::string> binds;      // machine folders seen, read-only, at the same path
	std::string boxBin;                  // folder put first on PATH (the box's mount, ...)
	std::string titles;                  // a PC folder that is the box's /hdd/dvd, or empty
};

// The box's DVD drive: the virtual writer (see shelf.h), or the machine's
// drive named by BoxOptions::drive.
constexpr const char *kBoxDrive = "/dev/cdroms/cdrom0";

// The environment variable naming the machine's folders that stay writable.
constexpr const char *kBoxWritableEnv = "STBHOST_BOX_WRITABLE";

// The folders STBHOST_BOX_WRITABLE names that exist, resolved: those the
// box binds writable, and the picture keeper walks without links.
std::vector<std::string> boxWritableFolders();

bool enterBox(const BoxOptions &options, std::string *error);
bool inBox();
// Whether the box was entered through its own user namespace (its mounts
// locked, its root powerless outside). Not where the process had more than
// one thread, as under qemu-user.
bool boxLocked();
// Whether the box's programs run under its filter (no set-user-ID or
// set-group-ID file, no file capability: box_filter.h). Not where the
// kernel takes no filter, as under qemu-user.
bool boxFiltered();
// Whether this process runs one thread: only such a process may make a
// user namespace. Under qemu-user the emulator's own thread runs beside
// the program's.
bool oneThread();

#endif
