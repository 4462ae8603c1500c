// Any 2048-byte sector at byte 32768 of the drive gives a label and a
// folder name that is one safe name: printable ASCII, no blank, no "/",
// never "." or "..", never empty.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "disc_label.h"

namespace
{
int drive = -1;
std::string drivePath;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	drive = memfd_create("drive", 0);
	if (drive < 0)
		abort();
	drivePath = "/proc/self/fd/" + std::to_string(drive);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	char sector[2048] = {};
	memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
	if (ftruncate(drive, 0) != 0 || pwrite(drive, sector, sizeof sector, 32768) != (ssize_t)sizeof sector)
		abort();

	const eString label = readDiscLabel(drivePath.c_str());
	if (label != std::string(sector + 40, strnlen(sector + 40, 32)))
		abort();

	const eString name = discFolderName(label);
	if (name.empty() || name == "." || name == ".." || name.size() > 32)
		abort();
	for (unsigned char c : name)
		if (c <= 0x20 || c == 0x7f || c == '/')
			abort();
	return 0;
}
