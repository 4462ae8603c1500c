#include "remote_keys.h"

namespace
{
const char *const names[remoteKeyCount] = {
	"UP", "DOWN", "LEFT", "RIGHT", "OK", "EXIT", "RED", "GREEN", "YELLOW", "BLUE",
	"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "BACKSPACE",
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
