#include "byte_size.h"

#include <i18n.h>

eString byteSize(uint64_t bytes)
{
	const double kib = 1024.0, mib = kib * 1024, gib = mib * 1024;
	eString text;
	if (bytes < 1024)
		text.sprintf(_("%u bytes"), (unsigned)bytes);
	else if (bytes < 1024 * 1024)
		text.sprintf("%.1f KB", bytes / kib);
	else if (bytes < 1024ull * 1024 * 1024)
		text.sprintf("%.1f MB", bytes / mib);
	else
		text.sprintf("%.2f GB", bytes / gib);
	return text;
}

int percentOf(uint64_t part, uint64_t whole)
{
	if (whole == 0)
		return 0;
	if (part >= whole)
		return 100;
	// part < whole, and a disc measures below 2^48 bytes (a 32-bit block
	// count times a 16-bit block size), so part * 100 cannot overflow.
	return (int)(part * 100 / whole);
}
