#include "sound_device_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace
{
const char magic[8] = {'S', 'T', 'B', 'S', 'N', 'D', '1', 0};
const size_t stampCount = 256;
const size_t stampOffset = 128;
const size_t sampleOffset = 8192;
const size_t frameBytes = SoundDeviceFile::channels * 2;
const size_t fileSize = sampleOffset + (size_t)SoundDeviceFile::capacity * frameBytes;

struct Header
{
	char magic[8];
	uint32_t rate, channels, bits, capacity;
	uint32_t written, taken;
	uint64_t writePos, readPos, flushPos;
	uint32_t paused, unused;
	uint64_t heardPos, heardAtNs;
};
static_assert(sizeof(Header) == 80, "the header's layout is the device's");

struct Stamp
{
	uint32_t sequence, unused;
	uint64_t frame, secondsBits;
};
static_assert(sizeof(Stamp) == 24, "a stamp's layout is the device's");
static_assert(stampOffset + stampCount * sizeof(Stamp) <= sampleOffset, "the stamps fit before the samples");

template <typename T> T load(const T &word)
{
	return __atomic_load_n(&word, __ATOMIC_ACQUIRE);
}

template <typename T> void store(T &word, T value)
{
	__atomic_store_n(&word, value, __ATOMIC_RELEASE);
}

uint64_t nowNs()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint64_t)ts.tv_sec * 1000000000u + ts.tv_nsec;
}

long futex(uint32_t *word, int op, uint32_t value, int timeoutMs)
{
	// Shared (not private) futex: writer and reader are different
	// processes mapping the same file.
	struct timespec ts = {timeoutMs / 1000, (long)(timeoutMs % 1000) * 1000000};
	return syscall(SYS_futex, word, op, value, op == FUTEX_WAIT ? &ts : 0, 0, 0);
}

// Copies whole frames between the ring and a flat buffer, in at most two
// pieces where the ring wraps. The samples are plain bytes shared with
// another process; the positions published around the copy order them.
void copyRing(unsigned char *ring, uint64_t position, unsigned char *flat, size_t frames, bool intoRing)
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
	int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (fd < 0 || ftruncate(fd, (off_t)fileSize) < 0)
	{
		if (error)
			*error = "cannot make " + path + ": " + strerror(errno);
		if (fd >= 0)
			::close(fd);
		return false;
	}
	fchmod(fd, 0666);  // the player may run as another user
	Header h;
	memset(&h, 0, sizeof h);
	memcpy(h.magic, magic, sizeof magic);
	h.rate = rate;
	h.channels = channels;
	h.bits = 16;
	h.capacity = capacity;
	bool ok = pwrite(fd, &h, sizeof h, 0) == (ssize_t)sizeof h;
	if (!ok && error)
		*error = "cannot write " + path + ": " + strerror(errno);
	::close(fd);
	return ok;
}

bool SoundDeviceFile::open(const std::string &path, std::string *error)
{
	close();
	int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
	struct stat st;
	if (fd < 0 || fstat(fd, &st) < 0)
	{
		if (error)
			*error = "cannot open " + path + ": " + strerror(errno);
		if (fd >= 0)
			::close(fd);
		return false;
	}
	if ((size_t)st.st_size < fileSize)
	{
		::close(fd);
		if (error)
			*error = path + " is not a sound device (too small)";
		return false;
	}
	void *map = mmap(0, fileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	::close(fd);
	if (map == MAP_FAILED)
	{
		if (error)
			*error = "cannot map " + path + ": " + strerror(errno);
		return false;
	}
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
	const uint64_t at = load(h.heardAtNs);
	return at != 0 && nowNs() - at < 500000000u;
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
	uint64_t w = load(h.writePos);
	const uint64_t deadline = nowNs() + (uint64_t)std::max(waitMs, 0) * 1000000u;
	while (readerPlays(h) && w + frames - load(h.readPos) > capacity && !load(h.paused) && nowNs() < deadline)
	{
		const uint32_t seen = load(h.taken);
		if (w + frames - load(h.readPos) > capacity)
			futex(&h.taken, FUTEX_WAIT, seen, 20);
	}

	Stamp &s = stamps(base_)[blocks_++ % stampCount];
	uint64_t bits;
	memcpy(&bits, &seconds, sizeof bits);
	store(s.sequence, load(s.sequence) + 1);
	__atomic_thread_fence(__ATOMIC_SEQ_CST);
	store(s.frame, w);
	store(s.secondsBits, bits);
	store(s.sequence, load(s.sequence) + 1);

	copyRing(base_ + sampleOffset, w, (unsigned char *)samples, frames, true);
	store(h.writePos, w + frames);
	store(h.written, load(h.written) + 1);
	futex(&h.written, FUTEX_WAKE, INT_MAX, 0);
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

bool SoundDeviceFile::timeAt(uint64_t position, double *seconds) const
{
	if (position >= writePosition())
		return false;
	const Stamp *all = stamps(base_);
	bool found = false;
	uint64_t bestFrame = 0, bestBits = 0;
	for (size_t i = 0; i < stampCount; ++i)
	{
		const Stamp &s = all[i];
		const uint32_t before = load(s.sequence);
		if (before == 0 || (before & 1))
			continue;
		const uint64_t frame = load(s.frame), bits = load(s.secondsBits);
		__atomic_thread_fence(__ATOMIC_SEQ_CST);
		if (load(s.sequence) != before)
			continue;
		if (frame <= position && (!found || frame > bestFrame))
		{
			found = true;
			bestFrame = frame;
			bestBits = bits;
		}
	}
	if (!found)
		return false;
	double start;
	memcpy(&start, &bestBits, sizeof start);
	*seconds = start + (double)(position - bestFrame) / rate;
	return true;
}

bool SoundDeviceFile::clock(double *seconds) const
{
	const Header &h = header(base_);
	if (load(h.paused) || !readerPlays(h))
		return false;
	const uint64_t at = load(h.heardAtNs), heard = load(h.heardPos);
	if (heard < load(h.flushPos) || !timeAt(heard, seconds))
		return false;
	*seconds += std::min(nowNs() - at, (uint64_t)100000000u) / 1e9;
	return true;
}

size_t SoundDeviceFile::read(int16_t *out, size_t frames, int waitMs)
{
	Header &h = header(base_);
	uint64_t r = load(h.readPos), w = load(h.writePos);
	if (r == w && waitMs > 0 && !load(h.paused))
	{
		futex(&h.written, FUTEX_WAIT, load(h.written), waitMs);
		w = load(h.writePos);
	}
	if (load(h.paused))
		return 0;
	const uint64_t flushed = load(h.flushPos);
	if (r < flushed)
		r = flushed;
	// A whole ring behind: the oldest part is being overwritten; go to
	// the newest sound rather than play a torn mixture.
	if (w - r > capacity)
		r = w - std::min<uint64_t>(w, capacity / 2);
	const size_t n = (size_t)std::min<uint64_t>(frames, w - r);
	copyRing(base_ + sampleOffset, r, (unsigned char *)out, n, false);
	// The writer may have lapped us during the copy: what it overwrote is
	// lost either way, and the next read starts past it.
	store(h.readPos, r + n);
	store(h.taken, load(h.taken) + 1);
	futex(&h.taken, FUTEX_WAKE, INT_MAX, 0);
	return n;
}

void SoundDeviceFile::setHeard(uint64_t delayFrames)
{
	Header &h = header(base_);
	const uint64_t r = load(h.readPos);
	store(h.heardPos, r - std::min(r, delayFrames));
	store(h.heardAtNs, nowNs());
}

void SoundDeviceFile::stopHearing()
{
	store(header(base_).heardAtNs, (uint64_t)0);
	wake();
}

uint64_t SoundDeviceFile::readPosition() const
{
	return load(header(base_).readPos);
}

uint64_t SoundDeviceFile::writePosition() const
{
	return load(header(base_).writePos);
}

void SoundDeviceFile::wake() const
{
	Header &h = header(base_);
	futex(&h.written, FUTEX_WAKE, INT_MAX, 0);
	futex(&h.taken, FUTEX_WAKE, INT_MAX, 0);
}
