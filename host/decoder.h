#ifndef HOST_DECODER_H
#define HOST_DECODER_H

#include "ebase.h"

// The video decoder's parameter block, 0x820 bytes on every architecture.
struct decoderParameters
{
	unsigned char data[0x820];
};
static_assert(sizeof(decoderParameters) == 0x820, "the decoder block is 0x820 bytes");

// The decoder's lock flag: reads as an int; every write is journaled.
class DecoderLockFlag
{
public:
	DecoderLockFlag &operator=(int value);
	operator int() const { return value_; }
private:
	int value_ = 0;
};

class Decoder
{
public:
	static decoderParameters current; // what the decoder runs with now
	static decoderParameters parms;   // what Set() applies
	static DecoderLockFlag locked;    // 1 while a player owns the decoder
	static void Flush();              // empties the decoder (journaled)
	static void Set();                // applies parms: current = parms (journaled)
};

// The audio/video switch. Its first word is the current volume.
class eAVSwitch
{
public:
	int volume = 10;
	static eAVSwitch *getInstance();
	int getVolume() const { return volume; }
	// abs != 0: set the volume to v; otherwise change it by v (journaled).
	void changeVolume(int abs, int v);
};

// Watches the transport stream; its notifier is stopped while a player
// owns the decoder.
class eStreamWatchdog
{
public:
	static eStreamWatchdog *getInstance();
	eSocketNotifier *getNotifier() { return sn_; }
	~eStreamWatchdog();
private:
	eStreamWatchdog();
	int fd_[2] = {-1, -1};
	eSocketNotifier *sn_ = 0;
};

#endif
