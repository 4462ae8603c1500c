#ifndef HOST_KEYNAMES_H
#define HOST_KEYNAMES_H

#include <string>

// The journal and script names of the remote-control keys (eRCKey in
// ewidget.h): OK, EXIT, UP, ..., 0..9, BACKSPACE; a typed byte is 'c'.
std::string keyName(int key);
// The key of a name; -1 for none.
int keyFromName(const std::string &name);
// The remote's key (RemoteKey) a host key is, the one step between the
// two; -1 for a typed byte or anything else.
int remoteKeyOf(int hostKey);
// The host key of a remote's key.
int hostKeyOf(int remoteKey);

#endif
