#include "sound_device_file.h"

#include "shared_file.h"

#include <string.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>

namespace
{
const char magic[8] = {'S', 'T', 'B', 'S', 'N', 'D', '1', 0};
const size_t stampCount = 256;
const size_t stampOffset = 128;
const size_t sampleOffset = 8192;
const size_t frameBytes = SoundDeviceFile::channels * 2;
const size_t fileSize = sampleOffset + (size_t)SoundDeviceFile::capacity * frameBytes;

// Every shared word is 32 bits: the receiver's 32-bit PowerPC has no
// lock-free 64-bit atomics, and a lock inside one process guards nothing
// against another. Positions count frames modulo 2^32 (a day at 48 kHz)
// and are compared by their difference.
struct Header
{
	char magic[8];
	uint32_t rate, channels, bits, capacity;
	uint32_t written, taken;
	uint32_t writePos, readPos, flushPos;
	uint32_t paused;
	uint32_t heardPos, heardAtMs;
};
static_assert(sizeof(Header) == 56, "the header's layout is the device's");

struct Stamp
{
	uint32_t sequence, frame;
	uint32_t seconds[2];  // a double's bytes
};
static_assert(sizeof(Stamp) == 16, "a stamp's layout is the device's");
static_assert(stampOffset + stampCount * sizeof(Stamp) <= sampleOffset, "the stamps fit before the samples");

template <typename T> T load(const T &word)
{
	return __atomic_load_n(&word, __ATOMIC_ACQUIRE);
}

template <typename T> void store(T &word, T value)
{
	__atomic_store_n(&word, value, __ATOMIC_RELEASE);
}

// CLOCK_MONOTONIC in milliseconds, modulo 2^32; never 0, which means
// "no reader plays".
uint32_t nowMs()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	const uint32_t ms = (uint32_t)((uint64_t)ts.tv_sec * 1000u + ts.tv_nsec / 1000000);
	return ms ? ms : 1;
}

// Whether position a comes before b, across the wrap.
bool before(uint32_t a, uint32_t b)
{
	return (int32_t)(a - b) < 0;
}

// Copies whole frames between the ring and a flat buffer, in at most two
// pieces where the ring wraps. The samples are plain bytes shared with
// another process; the positions published around the copy order them.
void copyRing(unsigned char *ring, uint32_t position, unsigned char *flat, size_t frames, bool intoRing)
{
	while (frames > 0)
	{
		const size_t slot = position % SoundDeviceFile::capacity;
		const size_t n = std::min(frames, (size_t)SoundDeviceFile::capacity - slot);
		unsigned char *r = ring + slot * frameBytes;
		if (intoRing)
			memcpy(r, flat, n * frameBytes);
		else
			memcpy(flat, r, n * frameBytes);
		position += n;
		flat += n * frameBytes;
		frames -= n;
	}
}
}

SoundDeviceFile::~SoundDeviceFile()
{
	close();
}

bool SoundDeviceFile::create(const std::string &path, std::string *error)
{
	Header h;
	memset(&h, 0, sizeof h);
	memcpy(h.magic, magic, sizeof magic);
	h.rate = rate;
	h.channels = channels;
	h.bits = 16;
	h.capacity = capacity;
	return createSharedFile(path, fileSize, &h, sizeof h, error);
}

bool SoundDeviceFile::open(const std::string &path, std::string *error)
{
	close();
	void *map = mapSharedFile(path, fileSize, "a sound device", error);
	if (!map)
		return false;
	const Header *h = static_cast<const Header *>(map);
	if (memcmp(h->magic, magic, sizeof magic) != 0 || h->rate != (uint32_t)rate || h->channels != (uint32_t)channels
	    || h->bits != 16 || h->capacity != capacity)
	{
		munmap(map, fileSize);
		if (error)
			*error = path + " is not a 48 kHz stereo 16-bit sound device";
		return false;
	}
	base_ = static_cast<unsigned char *>(map);
	size_ = fileSize;
	blocks_ = 0;
	return true;
}

void SoundDeviceFile::close()
{
	if (base_)
		munmap(base_, size_);
	base_ = 0;
	size_ = 0;
}

namespace
{
Header &header(unsigned char *base)
{
	return *reinterpret_cast<Header *>(base);
}

Stamp *stamps(unsigned char *base)
{
	return reinterpret_cast<Stamp *>(base + stampOffset);
}

bool readerPlays(const Header &h)
{
	const uint32_t at = load(h.heardAtMs);
	return at != 0 && nowMs() - at < 500u;
}
}

size_t SoundDeviceFile::write(const int16_t *samples, size_t frames, double seconds, int waitMs)
{
	Header &h = header(base_);
	// More than the ring holds: only its newest part can ever be heard.
	if (frames > capacity)
	{
		const size_t skip = frames - capacity;
		samples += skip * channels;
		seconds += (double)skip / rate;
		frames = capacity;
	}
	const uint32_t w = load(h.writePos);
	const uint32_t start = nowMs();
	while (readerPlays(h) && w + frames - load(h.readPos) > capacity && !load(h.paused)
	       && nowMs() - start < (uint32_t)std::max(waitMs, 0))
	{
		const uint32_t seen = load(h.taken);
		if (w + frames - load(h.readPos) > capacity)
			waitSharedWord(&h.taken, seen, 20);
	}

	Stamp &s = stamps(base_)[blocks_++ % stampCount];
	uint32_t bits[2];
	memcpy(bits, &seconds, sizeof bits);
	store(s.sequence, load(s.sequence) + 1);
	__atomic_thread_fence(__ATOMIC_SEQ_CST);
	store(s.frame, w);
	store(s.seconds[0], bits[0]);
	store(s.seconds[1], bits[1]);
	store(s.sequence, load(s.sequence) + 1);

	copyRing(base_ + sampleOffset, w, (unsigned char *)samples, frames, true);
	store(h.writePos, (uint32_t)(w + frames));
	store(h.written, load(h.written) + 1);
	wakeSharedWord(&h.written);
	return frames;
}

void SoundDeviceFile::flush()
{
	Header &h = header(base_);
	store(h.flushPos, load(h.writePos));
	wake();
}

void SoundDeviceFile::setPaused(bool paused)
{
	store(header(base_).paused, (uint32_t)paused);
	wake();
}

bool SoundDeviceFile::paused() const
{
	return load(header(base_).paused) != 0;
}

bool SoundDeviceFile::timeAt(uint32_t position, double *seconds) const
{
	if (!before(position, writePosition()))
		return false;
	const Stamp *all = stamps(base_);
	bool found = false;
	uint32_t bestDistance = 0, bestBits[2] = {0, 0};
	for (size_t i = 0; i < stampCount; ++i)
	{
		const Stamp &s = all[i];
		const uint32_t sequence = load(s.sequence);
		if (sequence == 0 || (sequence & 1))
			continue;
		const uint32_t frame = load(s.frame), bits[2] = {load(s.seconds[0]), load(s.seconds[1])};
		__atomic_thread_fence(__ATOMIC_SEQ_CST);
		if (load(s.sequence) != sequence)
			continue;
		// The nearest block that starts at or before the position.
		const uint32_t distance = position - frame;
		if (!before(position, frame) && (!found || distance < bestDistance))
		{
			found = true;
			bestDistance = distance;
			memcpy(bestBits, bits, sizeof bits);
		}
	}
	if (!found || bestDistance >= capacity)
		return false;
	double start;
	memcpy(&start, bestBits, sizeof start);
	*seconds = start + (double)bestDistance / rate;
	return true;
}

bool SoundDeviceFile::clock(double *seconds) const
{
	const Header &h = header(base_);
	if (load(h.paused) || !readerPlays(h))
		return false;
	const uint32_t at = load(h.heardAtMs), heard = load(h.heardPos);
	if (before(heard, load(h.flushPos)) || !timeAt(heard, seconds))
		return false;
	*seconds += std::min(nowMs() - at, 100u) / 1e3;
	return true;
}

size_t SoundDeviceFile::read(int16_t *out, size_t frames, int waitMs)
{
	Header &h = header(base_);
	uint32_t r = load(h.readPos), w = load(h.writePos);
	// Held sound waits like no sound: a reader that polls in a loop must
	// not spin through a pause.
	if ((r == w || load(h.paused)) && waitMs > 0)
	{
		waitSharedWord(&h.written, load(h.written), waitMs);
		w = load(h.writePos);
	}
	if (load(h.paused))
		return 0;
	const uint32_t flushed = load(h.flushPos);
	if (before(r, flushed))
		r = flushed;
	// A whole ring behind: the oldest part is being overwritten; go to
	// the newest sound rather than play a torn mixture.
	if (w - r > capacity)
		r = w - capacity / 2;
	const size_t n = std::min<size_t>(frames, w - r);
	copyRing(base_ + sampleOffset, r, (unsigned char *)out, n, false);
	// The writer may have lapped us during the copy: what it overwrote is
	// lost either way, and the next read starts past it.
	store(h.readPos, (uint32_t)(r + n));
	store(h.taken, load(h.taken) + 1);
	wakeSharedWord(&h.taken);
	return n;
}

void SoundDeviceFile::setHeard(uint32_t delayFrames)
{
	Header &h = header(base_);
	store(h.heardPos, load(h.readPos) - std::min(delayFrames, capacity));
	store(h.heardAtMs, nowMs());
}

void SoundDeviceFile::stopHearing()
{
	store(header(base_).heardAtMs, 0u);
	wake();
}

uint32_t SoundDeviceFile::readPosition() const
{
	return load(header(base_).readPos);
}

uint32_t SoundDeviceFile::writePosition() const
{
	return load(header(base_).writePos);
}

void SoundDeviceFile::wake() const
{
	Header &h = header(base_);
	wakeSharedWord(&h.written);
	wakeSharedWord(&h.taken);
}
