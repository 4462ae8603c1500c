#ifndef BOXDEV_REMOTE_KEYS_H
#define BOXDEV_REMOTE_KEYS_H

#include <string>

// The remote control's keys by name, as key scripts, the journal and the
// remote-control device (/dev/rc0) write them. The one table of names: the
// host numbers its keys in this order (eRCKey), the device carries the names.
enum RemoteKey
{
	remoteUp, remoteDown, remoteLeft, remoteRight, remoteOk, remoteExit,
	remoteRed, remoteGreen, remoteYellow, remoteBlue,
	remote0, remote1, remote2, remote3, remote4, remote5, remote6, remote7, remote8, remote9,
	remoteBackspace,
	remoteKeyCount
};

// The name of a key ("UP", "OK", "7", "BACKSPACE"); "" outside the table.
const char *remoteKeyName(int key);
// The key of a name (exact, upper case); -1 when the name is no key.
int remoteKeyFromName(const std::string &name);

#endif
