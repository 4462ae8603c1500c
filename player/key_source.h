#ifndef PLAYER_KEY_SOURCE_H
#define PLAYER_KEY_SOURCE_H

#include <string>

class RemoteControlPipe;

// Where the playback loop's keys come from, and its one wait point: the
// loop waits for nothing but a key or a time, and does both here. A test's
// source moves the test's clock instead of sleeping.
class KeySource
{
public:
	virtual ~KeySource() = default;
	// The next key's name (as the remote control names it: OK, EXIT, ...),
	// waiting at most `ms` for it (0: only a key already there); "" when
	// none came.
	virtual std::string readKey(int ms) = 0;
	// Waits `ms` and leaves the keys that come meanwhile for readKey.
	virtual void wait(int ms) = 0;
};

// The box's remote control device as the key source.
class PipeKeySource : public KeySource
{
public:
	explicit PipeKeySource(RemoteControlPipe &pipe) : pipe_(pipe) {}
	std::string readKey(int ms) override;
	void wait(int ms) override;

private:
	RemoteControlPipe &pipe_;
};

#endif
