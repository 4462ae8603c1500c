#include "devices.h"

#include "box.h"
#include "edebug.h"
#include "journal.h"
#include "player_handover.h"

void eLockableDevice::lock()
{
	eDebugFlush();  // the log must be out before another program owns the screen
	++locked_;
	Journal::addf("lock %s", name_);
	if (locked_ == 1)
		lockChanged(true);
}

void eLockableDevice::unlock()
{
	const bool last = locked_ == 1;
	if (locked_ > 0)
		--locked_;
	Journal::addf("unlock %s", name_);
	if (last)
		lockChanged(false);
}

namespace
{
// A player that died without a word is told once the screen and the
// remote control are both back (plug-ins free them in either order), so
// the viewer can answer the message before the plug-in's list returns.
void tellHowThePlayerEnded()
{
	if (!fbClass::getInstance()->islocked() && !eRCInput::getInstance()->islocked())
		PlayerHandover::getInstance()->tellHowThePlayerEnded();
}
}

void eRCInput::lockChanged(bool locked)
{
	if (!locked)
		tellHowThePlayerEnded();
}

eRCInput *eRCInput::getInstance()
{
	static eRCInput rc;
	return &rc;
}

fbClass *fbClass::getInstance()
{
	static fbClass fb;
	return &fb;
}

std::function<void(bool)> fbClass::lockListener_;

void fbClass::lockChanged(bool locked)
{
	// The front-end gives its terminal over before the hand-over thread
	// starts drawing the player's pictures, and takes it back only once
	// that thread has ended.
	if (locked)
	{
		// Only the box's own devices: outside a box the paths are the PC's.
		if (inBox())
			PlayerHandover::getInstance()->remakeDamagedDevices();
		if (lockListener_)
			lockListener_(true);
		PlayerHandover::getInstance()->begin();
	}
	else
	{
		PlayerHandover::getInstance()->end();
		if (lockListener_)
			lockListener_(false);
		tellHowThePlayerEnded();
	}
}

eDBoxLCD *eDBoxLCD::getInstance()
{
	static eDBoxLCD lcd;
	return &lcd;
}

eSystemInfo *eSystemInfo::getInstance()
{
	static eSystemInfo info;
	return &info;
}
