#include "decoder.h"

#include <fcntl.h>
#include <unistd.h>

#include "journal.h"

decoderParameters Decoder::current;
decoderParameters Decoder::parms;
DecoderLockFlag Decoder::locked;

DecoderLockFlag &DecoderLockFlag::operator=(int value)
{
	value_ = value;
	Journal::addf("decoder locked=%d", value);
	return *this;
}

void Decoder::Flush()
{
	Journal::add("decoder flush");
}

void Decoder::Set()
{
	current = parms;
	Journal::add("decoder set");
}

eAVSwitch *eAVSwitch::getInstance()
{
	static eAVSwitch avs;
	return &avs;
}

void eAVSwitch::changeVolume(int abs, int v)
{
	if (abs)
	{
		volume = v;
		Journal::addf("volume set %d", v);
	}
	else
	{
		volume += v;
		Journal::addf("volume change %d", v);
	}
}

namespace
{
// The watchdog's notifier: stopping and starting it is what a player
// hand-over does, so both are journaled.
class eWatchdogNotifier : public eSocketNotifier
{
public:
	using eSocketNotifier::eSocketNotifier;
	void start() override
	{
		eSocketNotifier::start();
		Journal::add("watchdog start");
	}
	void stop() override
	{
		eSocketNotifier::stop();
		Journal::add("watchdog stop");
	}
};
}

eStreamWatchdog *eStreamWatchdog::getInstance()
{
	static eStreamWatchdog watchdog;
	return &watchdog;
}

eStreamWatchdog::eStreamWatchdog()
{
	// A pipe nobody writes to: the notifier never fires, as a watchdog on a
	// healthy stream.
	if (pipe2(fd_, O_CLOEXEC) == 0)
		sn_ = new eWatchdogNotifier(eMainloop::getInstance(), fd_[0], eSocketNotifier::Read);
}

eStreamWatchdog::~eStreamWatchdog()
{
	delete sn_;
	for (int fd : fd_)
		if (fd >= 0)
			close(fd);
}
