#include "keynames.h"

#include <cstdio>

#include "ewidget.h"
#include "remote_keys.h"

// The host numbers its keys in the remote control's order.
static_assert(KEY_OK - KEY_UP == remoteOk && KEY_0 - KEY_UP == remote0 &&
              KEY_BACKSPACE - KEY_UP == remoteBackspace, "eRCKey follows RemoteKey");

std::string keyName(int key)
{
	if (key >= KEY_UP && key <= KEY_BACKSPACE)
		return remoteKeyName(key - KEY_UP);
	if (key >= 0 && key < 0x100)
		return std::string("'") + (char)key + "'";
	char buf[16];
	snprintf(buf, sizeof buf, "0x%x", key);
	return buf;
}

int keyFromName(const std::string &name)
{
	int key = remoteKeyFromName(name);
	return key < 0 ? -1 : KEY_UP + key;
}
