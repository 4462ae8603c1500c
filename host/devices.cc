#include "devices.h"

#include "edebug.h"
#include "journal.h"

eRCInput *eRCInput::getInstance()
{
	static eRCInput rc;
	return &rc;
}

void eRCInput::lock()
{
	eDebugFlush();  // the log must be out before another program owns the screen
	++locked_;
	Journal::add("lock rc");
}

void eRCInput::unlock()
{
	if (locked_ > 0)
		--locked_;
	Journal::add("unlock rc");
}

fbClass *fbClass::getInstance()
{
	static fbClass fb;
	return &fb;
}

void fbClass::lock()
{
	eDebugFlush();  // the log must be out before another program owns the screen
	++locked_;
	Journal::add("lock fb");
	if (locked_ == 1 && onLockChange)
		onLockChange(true);
}

void fbClass::unlock()
{
	bool last = locked_ == 1;
	if (locked_ > 0)
		--locked_;
	Journal::add("unlock fb");
	if (last && onLockChange)
		onLockChange(false);
}

std::function<void(bool)> fbClass::onLockChange;

eDBoxLCD *eDBoxLCD::getInstance()
{
	static eDBoxLCD lcd;
	return &lcd;
}

void eDBoxLCD::lock()
{
	eDebugFlush();  // the log must be out before another program owns the screen
	++locked_;
	Journal::add("lock lcd");
}

void eDBoxLCD::unlock()
{
	if (locked_ > 0)
		--locked_;
	Journal::add("unlock lcd");
}

eSystemInfo *eSystemInfo::getInstance()
{
	static eSystemInfo info;
	return &info;
}
