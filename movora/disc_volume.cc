#include "disc_volume.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

uint32_t littleEndian(const unsigned char *bytes, int count)
{
	uint32_t value = 0;
	for (int i = count - 1; i >= 0; --i)
		value = (value << 8) | bytes[i];
	return value;
}

} // namespace

DiscVolume readDiscVolume(const char *device)
{
	unsigned char sector[2048];
	memset(sector, 0, sizeof(sector));

	// The drive is whatever the settings name, a FIFO even: never wait on
	// it, since this runs on the GUI thread. A device that has no data at
	// once gives an empty label.
	int fd = open(device, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd >= 0)
	{
		if (lseek(fd, 32768, SEEK_SET) == 32768)
		{
			ssize_t got = read(fd, sector, sizeof(sector));
			if (got < 72)
				memset(sector, 0, sizeof(sector));
		}
		close(fd);
	}

	DiscVolume volume;
	const char *field = (const char *)sector + 40;
	volume.label = eString(field, strnlen(field, 32));
	// Type 1 and "CD001": only a primary volume descriptor has a size.
	if (sector[0] == 1 && memcmp(sector + 1, "CD001", 5) == 0)
		volume.bytes = (uint64_t)littleEndian(sector + 80, 4) * littleEndian(sector + 128, 2);
	return volume;
}
