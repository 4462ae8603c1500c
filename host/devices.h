#ifndef HOST_DEVICES_H
#define HOST_DEVICES_H

#include <functional>

// The devices that a plug-in hands to an external player and takes back.
// While a device is locked the host leaves it alone: a locked remote
// control delivers no keys to the GUI, a locked frame buffer is not drawn
// to; the front-ends show the player's pictures instead and carry the
// viewer's keys to it (PlayerHandover). Every lock and unlock is written to
// the journal.

// What every such device shares: a lock count and its journal lines
// "lock NAME" and "unlock NAME". Unlocking an unlocked device is harmless.
class eLockableDevice
{
public:
	void lock();
	void unlock();
	bool islocked() const { return locked_ > 0; }
protected:
	explicit eLockableDevice(const char *name) : name_(name) {}
	virtual ~eLockableDevice() = default;
	// Called with true when the first lock is taken and with false when the
	// last one is released.
	virtual void lockChanged(bool locked) {}
private:
	const char *name_;
	int locked_ = 0;
};

class eRCInput : public eLockableDevice
{
public:
	static eRCInput *getInstance();
private:
	eRCInput() : eLockableDevice("rc") {}
	void lockChanged(bool locked) override;
};

class fbClass : public eLockableDevice
{
public:
	static fbClass *getInstance();
private:
	friend class HostApp;
	// HostApp's alone, which tells the front-ends: called when the first
	// lock is taken and the last one released. The hand-over thread
	// (PlayerHandover) starts after the call with true and has ended before
	// the call with false.
	static std::function<void(bool locked)> lockListener_;
	fbClass() : eLockableDevice("fb") {}
	void lockChanged(bool locked) override;
};

class eDBoxLCD : public eLockableDevice
{
public:
	static eDBoxLCD *getInstance();
private:
	eDBoxLCD() : eLockableDevice("lcd") {}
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
