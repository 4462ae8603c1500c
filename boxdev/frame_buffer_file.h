#ifndef BOXDEV_FRAME_BUFFER_FILE_H
#define BOXDEV_FRAME_BUFFER_FILE_H

#include <stdint.h>

#include <string>
#include <vector>

// The box's frame buffer device, /dev/fb0: a shared-memory file that the
// player draws into and the host shows while the frame buffer is handed
// over. Layout (native byte order):
//   0     8 bytes  magic "STBFB01\0"
//   8     4 x u32  width 720, height 576, stride 2880 (bytes), 32 bits a pixel
//   24    u32      picture sequence: odd while a picture is being drawn,
//                  even when it is complete; a futex word, woken at each end
//   4096  the pixels: 576 rows of 720 pixels, each a u32 0xAARRGGBB
// Whoever draws brackets a picture with beginPicture/endPicture; a reader
// copies a picture between two even, equal sequence values.
class FrameBufferFile
{
public:
	static constexpr int width = 720, height = 576;
	static const char *defaultPath() { return "/dev/fb0"; }

	FrameBufferFile() = default;
	~FrameBufferFile();
	FrameBufferFile(const FrameBufferFile &) = delete;
	FrameBufferFile &operator=(const FrameBufferFile &) = delete;

	// Makes the device file anew (black picture, sequence 0); false with
	// the reason.
	static bool create(const std::string &path, std::string *error);

	// Maps an existing device; false with the reason (missing, too small,
	// not a frame buffer).
	bool open(const std::string &path, std::string *error);
	void close();
	bool isOpen() const { return base_ != 0; }

	// The pixels, row after row (width a row); only while open.
	uint32_t *pixels();
	uint32_t sequence() const;

	// Drawing a picture: the sequence goes odd, then even, and every
	// waiter wakes.
	void beginPicture();
	void endPicture();

	// Waits until the sequence is no longer `seen`, or wake() is called,
	// or timeoutMs pass (-1: no limit). Uses no CPU while waiting.
	void waitForChange(uint32_t seen, int timeoutMs) const;
	// Wakes every waiter without a new picture.
	void wake() const;

	// Copies the newest complete picture into `out` (width*height pixels);
	// returns its sequence.
	uint32_t copyPicture(std::vector<uint32_t> &out) const;

private:
	unsigned char *base_ = 0;
	size_t size_ = 0;
	uint32_t *sequenceWord() const;
};

#endif
