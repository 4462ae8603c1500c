/*
 * Maps remote key numbers to names and back through one table built from REMOTE_KEYS, so each
 * index matches its RemoteKey.
 */
#include "remote_keys.h"

namespace
{
const char *const names[remoteKeyCount] = {
#define REMOTE_KEY_NAME(id, host, name) name,
	REMOTE_KEYS(REMOTE_KEY_NAME)
#undef REMOTE_KEY_NAME
};
}

const char *remoteKeyName(int key)
{
	return key >= 0 && key < remoteKeyCount ? names[key] : "";
}

int remoteKeyFromName(const std::string &name)
{
	for (int key = 0; key < remoteKeyCount; ++key)
		if (name == names[key])
			return key;
	return -1;
}
