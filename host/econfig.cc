/*
 * Keeps text keys and integer keys in two in-memory maps, with any one key in only one of them,
 * and moves them to and from a line-based file. setKey and delKey change only memory, and both
 * setKey overloads note the change in the journal. flush serializes both maps, writes them to a
 * temporary file, syncs it and renames it over the store. load clears the maps, reads the whole
 * file and hands it to parse, which skips lines it cannot read. escape and unescape keep
 * backslash, newline and carriage return out of a stored line, so each key takes exactly one line.
 */
#include "econfig.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edebug.h"
#include "journal.h"

namespace
{
// Doubles a backslash and writes newline and carriage return as \n and \r. For example a, newline,
// b becomes the four characters a\nb. Every other byte passes as it is, '=' included.
eString escape(const eString &text)
{
	eString out;
	for (char c : text)
	{
		if (c == '\\')
			out += "\\\\";
		else if (c == '\n')
			out += "\\n";
		else if (c == '\r')
			out += "\\r";
		else
			out += c;
	}
	return out;
}

// False on a dangling or unknown escape.
bool unescape(const eString &text, eString &out)
{
	out.clear();
	for (size_t i = 0; i < text.size(); ++i)
	{
		if (text[i] != '\\')
		{
			out += text[i];
			continue;
		}
		// A backslash at the very end has nothing to escape, so 'abc\' fails here and parse counts
		// the line as bad.
		if (++i == text.size())
			return false;
		switch (text[i])
		{
		case '\\': out += '\\'; break;
		case 'n': out += '\n'; break;
		case 'r': out += '\r'; break;
		// Only the three escapes that escape() produces are accepted; any other, such as \t, makes
		// the line bad.
		default: return false;
		}
	}
	return true;
}

// Accepts only a whole decimal int. Empty text, trailing characters ('12abc' leaves end at 'a'),
// long overflow and values outside int all return false and leave value untouched.
bool parseInt(const eString &text, int &value)
{
	if (text.empty())
		return false;
	// strtol sets errno only on error, so it is cleared first to tell overflow from success.
	errno = 0;
	char *end = 0;
	long v = strtol(text.c_str(), &end, 10);
	if (errno || *end || v < INT_MIN || v > INT_MAX)
		return false;
	value = (int)v;
	return true;
}

// Loops because write may take fewer bytes than asked. EINTR is retried; any other failure or a
// zero return gives false.
bool writeAll(int fd, const eString &data)
{
	size_t done = 0;
	while (done < data.size())
	{
		ssize_t n = ::write(fd, data.data() + done, data.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		done += n;
	}
	return true;
}

// The folder whose entry rename changes: 'store.conf' gives '.', '/store.conf' gives '/',
// '/var/x/store.conf' gives '/var/x'.
eString folderOf(const eString &path)
{
	size_t slash = path.rfind('/');
	if (slash == eString::npos)
		return ".";
	if (slash == 0)
		return "/";
	return path.substr(0, slash);
}
}

eConfig *eConfig::getInstance()
{
	static eConfig config;
	return &config;
}

int eConfig::getKey(const char *key, char *&value)
{
	// Neither setKey nor parse ever stores an empty key, so a null key reports -1 just as a
	// missing key does.
	auto it = texts_.find(key ? key : "");
	if (it == texts_.end())
		return -1;
	// strdup can fail; a null copy is reported as -1, the same as a missing key.
	value = strdup(it->second.c_str());
	return value ? 0 : -1;
}

int eConfig::getKey(const char *key, int &value)
{
	auto it = ints_.find(key ? key : "");
	if (it == ints_.end())
		return -1;
	value = it->second;
	return 0;
}

namespace
{
// A key is one line up to the first '='.
bool validKey(const char *key)
{
	return key && *key && !strchr(key, '=');
}
}

int eConfig::setKey(const char *key, const char *value)
{
	if (!validKey(key))
		return -1;
	eString v = value ? value : "";
	// Setting a key as text drops any integer of the same name, so getKey for an int then reports
	// -1.
	ints_.erase(key);
	texts_[key] = v;
	Journal::add(eString("store set ") + key + "=" + v);
	return 0;
}

int eConfig::setKey(const char *key, const int &value)
{
	if (!validKey(key))
		return -1;
	texts_.erase(key);
	ints_[key] = value;
	Journal::addf("store set %s=%d (int)", key, value);
	return 0;
}

void eConfig::delKey(const char *key)
{
	if (!key)
		return;
	texts_.erase(key);
	ints_.erase(key);
}

int eConfig::flush()
{
	Journal::add("store flush");
	// Builds the message from errno as the failed call left it. It closes fd when one is given and
	// unlinks the temporary file, so no half-written file stays beside the store.
	auto fail = [this](const char *what, int fd, const eString &tmp) {
		eString reason = eString().sprintf("%s %s: %s", what, path_.c_str(), strerror(errno));
		if (fd >= 0)
			close(fd);
		if (!tmp.empty())
			unlink(tmp.c_str());
		Journal::add("store flush failed: " + reason);
		eDebug("[eConfig] flush failed: %s", reason.c_str());
		return -1;
	};
	if (path_.empty())
	{
		// No call has set errno here, so one is chosen for the log line.
		errno = ENOENT;
		return fail("no store file", -1, "");
	}
	// A new file beside the old one, renamed over it only once it is whole
	// on the disk: a crash leaves either the old store or the new one.
	eString tmp = path_ + ".tmpXXXXXX";
	// mkostemp replaces the six X's inside tmp itself with a unique suffix.
	int fd = mkostemp(&tmp[0], O_CLOEXEC);
	if (fd < 0)
		return fail("cannot create a file beside", -1, "");
	// mkostemp creates the file readable only by its owner; this sets the store's usual 0644 mode.
	fchmod(fd, 0644);
	if (!writeAll(fd, serialize(texts_, ints_)))
		return fail("cannot write", fd, tmp);
	if (fsync(fd) < 0)
		return fail("cannot sync", fd, tmp);
	// The descriptor is gone after close even when close fails, so fail gets -1 and only removes
	// the file.
	if (close(fd) < 0)
		return fail("cannot close", -1, tmp);
	if (rename(tmp.c_str(), path_.c_str()) < 0)
		return fail("cannot rename over", -1, tmp);
	// Syncing the folder makes the rename itself durable. Failing to open the folder is not an
	// error, because the new store is already in place.
	int dir = open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir >= 0)
	{
		fsync(dir);
		close(dir);
	}
	return 0;
}

void eConfig::load(const eString &path)
{
	// The path is kept even when the file is missing, so the first flush creates it. A missing
	// file gives an empty store; other open errors are logged.
	path_ = path;
	texts_.clear();
	ints_.clear();
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
	{
		if (errno != ENOENT)
			eDebug("[eConfig] cannot read %s: %s", path.c_str(), strerror(errno));
		return;
	}
	eString data;
	char buf[65536];
	for (;;)
	{
		// A read error also ends the loop, and whatever arrived so far is parsed.
		ssize_t n = read(fd, buf, sizeof buf);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		data.append(buf, n);
	}
	close(fd);
	int bad = parse(data, texts_, ints_);
	if (bad)
		eDebug("[eConfig] %s: skipped %d bad line(s)", path.c_str(), bad);
}

// Writes texts first, then integers, each in key order. A text key 'a' with value 'x=y' becomes
// the line s:a=x=y.
eString eConfig::serialize(const std::map<eString, eString> &texts, const std::map<eString, int> &ints)
{
	eString out;
	for (auto &t : texts)
		out += "s:" + escape(t.first) + "=" + escape(t.second) + "\n";
	for (auto &i : ints)
		out += "i:" + escape(i.first) + "=" + std::to_string(i.second) + "\n";
	return out;
}

// Splits the data at newlines and checks each line's shape: type letter, colon, an escaped key of
// at least one character, '=', then an escaped value. A bad line is counted and skipped, and the
// rest are still read. 'i:/t/n=12abc' passes the shape checks but fails in parseInt, so bad
// becomes 1.
int eConfig::parse(const eString &data, std::map<eString, eString> &texts, std::map<eString, int> &ints)
{
	int bad = 0;
	size_t pos = 0, number = 0;
	while (pos < data.size())
	{
		size_t nl = data.find('\n', pos);
		bool complete = nl != eString::npos;
		eString line = data.substr(pos, complete ? nl - pos : eString::npos);
		pos = complete ? nl + 1 : data.size();
		++number;
		if (line.empty())
			continue;
		// A last line without its newline was cut off mid-write.
		bool ok = complete && line.size() >= 2 && line[1] == ':' && (line[0] == 's' || line[0] == 'i');
		// The first '=' from position 2 ends the key, which is why keys may not hold '='. eq > 2
		// rejects an empty key such as 's:=v'.
		size_t eq = ok ? line.find('=', 2) : eString::npos;
		eString key, value;
		ok = ok && eq != eString::npos && eq > 2 && unescape(line.substr(2, eq - 2), key)
			&& unescape(line.substr(eq + 1), value) && key.find('\0') == eString::npos;
		int number_value = 0;
		if (ok && line[0] == 'i')
			ok = parseInt(value, number_value);
		if (!ok)
		{
			++bad;
			eDebug("[eConfig] skipping bad line %zu", number);
			continue;
		}
		// A later line for the same key wins, and it moves the key to the other map if the type
		// differs, the same rule setKey keeps.
		if (line[0] == 's')
		{
			ints.erase(key);
			texts[key] = value;
		}
		else
		{
			texts.erase(key);
			ints[key] = number_value;
		}
	}
	return bad;
}
