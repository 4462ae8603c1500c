#include "devices.h"

#include "journal.h"

eRCInput *eRCInput::getInstance()
{
	static eRCInput rc;
	return &rc;
}

void eRCInput::lock()
{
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
	++locked_;
	Journal::add("lock fb");
}

void fbClass::unlock()
{
	if (locked_ > 0)
		--locked_;
	Journal::add("unlock fb");
}

eDBoxLCD *eDBoxLCD::getInstance()
{
	static eDBoxLCD lcd;
	return &lcd;
}

void eDBoxLCD::lock()
{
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
