#ifndef BOXDEV_SOUND_DEVICE_FILE_H
#define BOXDEV_SOUND_DEVICE_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// The box's sound device, /dev/dsp0: a shared-memory ring that the player
// writes its decoded sound into, as it writes pictures into /dev/fb0, and
// that the host's front-end plays (the terminal through ALSA, the web page
// in the film's stream). One writer, the player, and at most one reader,
// the host. 48 kHz, 2 channels, signed 16-bit samples in native order.
//
// Layout (native byte order; every word is a u32, read and written
// atomically, as the receiver has no 64-bit atomics between processes):
//   0     8 bytes  magic "STBSND1\0"
//   8     rate 48000, channels 2, bits 16, capacity in frames (2^17)
//   24    written: bumped after each write (a futex word)
//   28    taken: bumped after each read (a futex word)
//   32    write position, read position, flush position: frames since the
//         device was made, modulo 2^32 (compared by their difference);
//         frames before the flush position are dropped unheard
//   44    paused: 1 while the viewer holds the film
//   48    heard position: the frame the viewer hears now
//   52    heard at: CLOCK_MONOTONIC milliseconds (mod 2^32) when the reader
//         last set the heard position; 0: no reader plays
//   128   256 stamps of 16 bytes: sequence (odd while written), frame, and
//         a double's 8 bytes: the film time of the frame where a written
//         block starts; slot = block % 256
//   8192  the samples: capacity frames of 2 x s16
// A frame's slot in the samples is its position modulo the capacity. The
// writer never waits for a reader that is not playing; a reader that has
// fallen a whole ring behind skips to the newest sound.
class SoundDeviceFile
{
public:
	static constexpr int rate = 48000, channels = 2;
	static constexpr uint32_t capacity = 1u << 17;  // frames, about 2.7 s
	static const char *defaultPath() { return "/dev/dsp0"; }

	SoundDeviceFile() = default;
	~SoundDeviceFile();
	SoundDeviceFile(const SoundDeviceFile &) = delete;
	SoundDeviceFile &operator=(const SoundDeviceFile &) = delete;

	// Makes the device file anew (empty, nothing heard); false with the
	// reason.
	static bool create(const std::string &path, std::string *error);

	// Maps an existing device; false with the reason (missing, too small,
	// not a sound device of this layout).
	bool open(const std::string &path, std::string *error);
	void close();
	bool isOpen() const { return base_ != 0; }

	// --- the writer (the player) ---

	// Appends `frames` interleaved frames whose first is due at `seconds`
	// on the film's clock (the pictures' clock). While a reader plays and
	// the ring is full, waits up to waitMs for room; what still does not
	// fit overwrites the oldest unread sound. Returns the frames written
	// (all of them).
	size_t write(const int16_t *samples, size_t frames, double seconds, int waitMs);
	// Drops everything written so far that has not been heard (a jump, a
	// menu, the end).
	void flush();
	// Holds or resumes the sound (the viewer's pause); the reader takes
	// nothing while held.
	void setPaused(bool paused);
	// The film time the viewer hears now: the heard position through the
	// stamps, carried on by the time since the reader set it (at most
	// 100 ms). False while no reader plays (none set a heard position in
	// the last 500 ms), while held, or while what is heard was flushed.
	bool clock(double *seconds) const;

	// --- the reader (the host's front-end) ---

	// Takes up to `frames` frames into `out` (interleaved), skipping what
	// was flushed and, after an overrun, what was overwritten. Waits up to
	// waitMs while there is nothing to take. Returns the frames taken; 0
	// while held or empty.
	size_t read(int16_t *out, size_t frames, int waitMs);
	// Says that the viewer hears the frame `delayFrames` before the read
	// position now (the frames the sound card still holds), and that the
	// reader plays.
	void setHeard(uint32_t delayFrames);
	// Says that the reader no longer plays: the player goes by the wall
	// clock again.
	void stopHearing();
	bool paused() const;
	// The film time of the frame at `position`, from the stamps; false if
	// it is older than the stamps or not written yet.
	bool timeAt(uint32_t position, double *seconds) const;
	uint32_t readPosition() const;
	uint32_t writePosition() const;

	// Wakes a reader or writer that waits, without new sound.
	void wake() const;

private:
	unsigned char *base_ = 0;
	size_t size_ = 0;
	uint64_t blocks_ = 0;  // the writer's count of stamped blocks
};

#endif
