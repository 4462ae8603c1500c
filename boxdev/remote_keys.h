#ifndef BOXDEV_REMOTE_KEYS_H
#define BOXDEV_REMOTE_KEYS_H

#include <string>

// The remote control's keys, the one list: X(Id, HOSTNAME, "NAME") for each,
// in the order the host numbers them (eRCKey's KEY_HOSTNAME in ewidget.h)
// and by the name key scripts, the journal and the remote-control device
// (/dev/rc0) write.
#define REMOTE_KEYS(X) \
	X(Up, UP, "UP") X(Down, DOWN, "DOWN") X(Left, LEFT, "LEFT") X(Right, RIGHT, "RIGHT") \
	X(Ok, OK, "OK") X(Exit, EXIT, "EXIT") \
	X(Red, RED, "RED") X(Green, GREEN, "GREEN") X(Yellow, YELLOW, "YELLOW") X(Blue, BLUE, "BLUE") \
	X(0, 0, "0") X(1, 1, "1") X(2, 2, "2") X(3, 3, "3") X(4, 4, "4") \
	X(5, 5, "5") X(6, 6, "6") X(7, 7, "7") X(8, 8, "8") X(9, 9, "9") \
	X(Backspace, BACKSPACE, "BACKSPACE")

enum RemoteKey
{
#define REMOTE_KEY_ENUM(id, host, name) remote##id,
	REMOTE_KEYS(REMOTE_KEY_ENUM)
#undef REMOTE_KEY_ENUM
	remoteKeyCount
};

// The name of a key ("UP", "OK", "7", "BACKSPACE"); "" outside the table.
const char *remoteKeyName(int key);
// The key of a name (exact, upper case); -1 when the name is no key.
int remoteKeyFromName(const std::string &name);

#endif
