#ifndef HOST_ECONFIG_H
#define HOST_ECONFIG_H

#include <map>

#include "estring.h"

// The host's configuration store: text and integer keys in one file.
// Writes go to memory; flush() writes the file atomically (a temporary
// file, fsync, rename), so a crash never leaves a half-written store. A
// corrupt or truncated file loads what is good and logs the bad lines.
class eConfig
{
public:
	static eConfig *getInstance();

	// 0 when the key exists as text; *value is then a malloc'd copy that the
	// caller releases with free(). -1 when it does not.
	int getKey(const char *key, char *&value);
	// 0 when the key exists as an integer; -1 when it does not.
	int getKey(const char *key, int &value);
	int setKey(const char *key, const char *value);
	int setKey(const char *key, const int &value);
	void delKey(const char *key);
	// Writes the store to its file; 0 on success, -1 (logged) on failure.
	int flush();

	// Host side: (re)loads the store from a file; following flushes go there.
	void load(const eString &path);
	const eString &path() const { return path_; }

	// Serialises and parses the file format (one key per line).
	static eString serialize(const std::map<eString, eString> &texts, const std::map<eString, int> &ints);
	// Returns the number of bad lines skipped.
	static int parse(const eString &data, std::map<eString, eString> &texts, std::map<eString, int> &ints);

private:
	eString path_;
	std::map<eString, eString> texts_;
	std::map<eString, int> ints_;
};

#endif
