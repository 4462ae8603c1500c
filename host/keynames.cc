/*
 * Converts between host key codes, remote key indexes and the names used by journal and scripts.
 */
#include "keynames.h"

#include <cstdio>

#include "ewidget.h"
#include "remote_keys.h"

int remoteKeyOf(int hostKey)
{
	// Host keys from KEY_UP onward map to indexes from zero; KEY_UP itself gives 0.
	return hostKey >= KEY_UP && hostKey - KEY_UP < remoteKeyCount ? hostKey - KEY_UP : -1;
}

int hostKeyOf(int remoteKey)
{
	return KEY_UP + remoteKey;
}

std::string keyName(int key)
{
	if (remoteKeyOf(key) >= 0)
		return remoteKeyName(remoteKeyOf(key));
	if (key >= 0 && key < 0x100)
		return std::string("'") + (char)key + "'";
	char buf[16];
	snprintf(buf, sizeof buf, "0x%x", key);
	return buf;
}

int keyFromName(const std::string &name)
{
	int key = remoteKeyFromName(name);
	return key < 0 ? -1 : hostKeyOf(key);
}
