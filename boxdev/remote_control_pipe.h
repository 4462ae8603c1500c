#ifndef BOXDEV_REMOTE_CONTROL_PIPE_H
#define BOXDEV_REMOTE_CONTROL_PIPE_H

#include <string>

// The box's remote-control device, /dev/rc0: a FIFO that carries the
// viewer's keys to the player while the remote control is handed over.
// Each key is one line holding its name as key scripts write it: OK, EXIT,
// UP, DOWN, LEFT, RIGHT, RED, GREEN, YELLOW, BLUE, 0..9, BACKSPACE. A line
// is at most 16 bytes, so a write is never split.
class RemoteControlPipe
{
public:
	static const char *defaultPath() { return "/dev/rc0"; }

	RemoteControlPipe() = default;
	~RemoteControlPipe();
	RemoteControlPipe(const RemoteControlPipe &) = delete;
	RemoteControlPipe &operator=(const RemoteControlPipe &) = delete;

	// Makes the device (a FIFO) anew; false with the reason.
	static bool create(const std::string &path, std::string *error);

	// The host's end: opened for reading and writing, so that keys can be
	// written before the player has opened its end and never block.
	bool openForHost(const std::string &path, std::string *error);
	// The player's end: read only, never blocking.
	bool openForPlayer(const std::string &path, std::string *error);
	void close();
	bool isOpen() const { return fd_ >= 0; }
	// For poll(): readable when a key is waiting.
	int fd() const { return fd_; }

	// Writes one key; false when the name is not a key or the pipe is full.
	bool sendKey(const std::string &name);
	// The next whole key line, waiting at most timeoutMs (-1: no limit, 0:
	// none); "" when none came.
	std::string readKey(int timeoutMs);
	// Throws away the keys nobody read (the host, at hand-back).
	void drain();

	// Whether `name` is a key of the device.
	static bool isKeyName(const std::string &name);

private:
	int fd_ = -1;
	std::string pending_;
};

#endif
