#ifndef HOST_DEVICES_H
#define HOST_DEVICES_H

#include <functional>

// The devices that a plug-in hands to an external player and takes back.
// While a device is locked the host leaves it alone: a locked remote
// control delivers no keys, a locked frame buffer is not drawn to (our
// terminal front-end gives the terminal to the player). Every lock and
// unlock is written to the journal.

class eRCInput
{
public:
	static eRCInput *getInstance();
	void lock();
	void unlock();
	bool islocked() const { return locked_ > 0; }
private:
	int locked_ = 0;
};

class fbClass
{
public:
	static fbClass *getInstance();
	void lock();
	void unlock();
	bool islocked() const { return locked_ > 0; }
	// Called with true when the first lock is taken and with false when the
	// last one is released: a front-end hands its terminal over and back.
	static std::function<void(bool locked)> onLockChange;
private:
	int locked_ = 0;
};

class eDBoxLCD
{
public:
	static eDBoxLCD *getInstance();
	void lock();
	void unlock();
	bool islocked() const { return locked_ > 0; }
private:
	int locked_ = 0;
};

// What the host knows of the receiver; set from the host program's options.
class eSystemInfo
{
public:
	static eSystemInfo *getInstance();
	int hasLCD() const { return hasLCD_; }
	int getHwType() const { return hwType_; }
	void setHasLCD(int v) { hasLCD_ = v; }
	void setHwType(int v) { hwType_ = v; }
private:
	int hasLCD_ = 1;
	int hwType_ = 3;
};

#endif
