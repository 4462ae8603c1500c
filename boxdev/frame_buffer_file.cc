/*
 * Maps a fixed-size shared file as a frame buffer whose header carries format fields and a
 * sequence word, with pixels one page in. One drawer brackets each picture with beginPicture and
 * endPicture, which make the word odd and then the next even value. Readers wait on that word and
 * keep a copy only when it read even and unchanged across the copy; open must succeed before any
 * other call.
 */
#include "frame_buffer_file.h"

#include "shared_file.h"

#include <string.h>
#include <sys/mman.h>

namespace
{
const char magic[8] = {'S', 'T', 'B', 'F', 'B', '0', '1', 0};
const size_t pixelOffset = 4096;
// 4096 + 720*576*4 = 1,662,976 bytes, and open maps exactly this many.
const size_t fileSize = pixelOffset + (size_t)FrameBufferFile::width * FrameBufferFile::height * 4;

struct Header
{
	char magic[8];
	uint32_t width, height, stride, bits;
	// At offset 24, after the 8-byte magic and four u32s; the atomics and the waits all use this
	// word.
	uint32_t sequence;
};

}

FrameBufferFile::~FrameBufferFile()
{
	close();
}

bool FrameBufferFile::create(const std::string &path, std::string *error)
{
	Header h;
	memset(&h, 0, sizeof h);
	memcpy(h.magic, magic, sizeof magic);
	h.width = width;
	h.height = height;
	h.stride = width * 4;
	h.bits = 32;
	return createSharedFile(path, fileSize, &h, sizeof h, error);
}

bool FrameBufferFile::open(const std::string &path, std::string *error)
{
	// Closing first unmaps any earlier file, so a second open does not leave it mapped.
	close();
	void *map = mapSharedFile(path, fileSize, "a frame buffer", error);
	if (!map)
		return false;
	const Header *h = static_cast<const Header *>(map);
	// A file of the right size with another magic or format is unmapped again; the message names
	// the path.
	if (memcmp(h->magic, magic, sizeof magic) != 0 || h->width != (uint32_t)width || h->height != (uint32_t)height
	    || h->bits != 32)
	{
		munmap(map, fileSize);
		if (error)
			*error = path + " is not a 720x576 32-bit frame buffer";
		return false;
	}
	base_ = static_cast<unsigned char *>(map);
	size_ = fileSize;
	return true;
}

void FrameBufferFile::close()
{
	if (base_)
		munmap(base_, size_);
	base_ = 0;
	size_ = 0;
}

uint32_t *FrameBufferFile::pixels()
{
	return reinterpret_cast<uint32_t *>(base_ + pixelOffset);
}

uint32_t *FrameBufferFile::sequenceWord() const
{
	return &reinterpret_cast<Header *>(base_)->sequence;
}

uint32_t FrameBufferFile::sequence() const
{
	return __atomic_load_n(sequenceWord(), __ATOMIC_ACQUIRE);
}

void FrameBufferFile::beginPicture()
{
	uint32_t s = sequence();
	// An already odd word is left as it is, so two begins in a row keep it odd; the fence orders
	// this store before the pixel writes.
	if (!(s & 1))
		__atomic_store_n(sequenceWord(), s + 1, __ATOMIC_RELEASE);
	__atomic_thread_fence(__ATOMIC_SEQ_CST);
}

void FrameBufferFile::endPicture()
{
	uint32_t s = sequence();
	// Reaches the next even value from either state: 1 becomes 2, and 4 (no begin) becomes 6.
	__atomic_store_n(sequenceWord(), (s | 1) + 1, __ATOMIC_RELEASE);
	wake();
}

void FrameBufferFile::wake() const
{
	wakeSharedWord(sequenceWord());
}

void FrameBufferFile::waitForChange(uint32_t seen, int timeoutMs) const
{
	// Returns at once when the word has moved on; a wake() or a signal
	// also ends the wait, and the caller looks again.
	waitSharedWord(sequenceWord(), seen, timeoutMs);
}

uint32_t FrameBufferFile::copyPicture(std::vector<uint32_t> &out) const
{
	out.resize((size_t)width * height);
	const uint32_t *src = reinterpret_cast<const uint32_t *>(base_ + pixelOffset);
	uint32_t before = 0;
	// A few tries for an untorn copy; a player drawing without pause still
	// gets shown, torn at worst.
	for (int attempt = 0; attempt < 4; ++attempt)
	{
		before = sequence();
		if (before & 1)
		{
			waitForChange(before, 20);
			continue;
		}
		memcpy(out.data(), src, out.size() * 4);
		__atomic_thread_fence(__ATOMIC_SEQ_CST);
		// Behind the fence, an equal even value shows that no picture began during the memcpy.
		if (sequence() == before)
			return before;
	}
	memcpy(out.data(), src, out.size() * 4);
	return before;
}
