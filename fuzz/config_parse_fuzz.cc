// Any store file: the reader never fails, keeps a good key whatever
// surrounds it, and what it keeps writes out and reads back unchanged.

#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "econfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string junk((const char *)data, size);
	const eString file = "s:/fuzz/first=one\n" + junk + "\ni:/fuzz/last=-7\n";

	std::map<eString, eString> texts;
	std::map<eString, int> ints;
	const int bad = eConfig::parse(file, texts, ints);
	if (bad < 0)
		abort();
	// The last line always stands; the first one unless the junk set the
	// same key again.
	if (ints.count("/fuzz/last") != 1 || ints["/fuzz/last"] != -7 || texts.count("/fuzz/last"))
		abort();
	if (junk.find("/fuzz/first") == std::string::npos && texts["/fuzz/first"] != "one")
		abort();
	for (auto &t : texts)
		if (ints.count(t.first))
			abort();

	std::map<eString, eString> texts2;
	std::map<eString, int> ints2;
	if (eConfig::parse(eConfig::serialize(texts, ints), texts2, ints2) != 0 || texts2 != texts || ints2 != ints)
		abort();
	return 0;
}
