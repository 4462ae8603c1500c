/*
 * Keeps one resume point per disc identity in a small text file. load reads and checks the whole
 * file once per object, on the first find, remember or forget, into points_ with the newest first;
 * any damage discards all of it with one line on standard error and leaves the list empty.
 * remember and forget edit that list, and save writes it whole to path plus ".new", flushes it,
 * renames it over the file and flushes the folder. discIdentity turns libdvdread's 16-byte disc ID
 * into 32 hex digits.
 */
#include "resume_store.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dvdread/dvd_reader.h>

namespace
{
// The file's first line; a file of another version starts otherwise.
const char *const header = "vobplay resume 1";
// More than this is no file this player wrote (50 lines of about 50 bytes).
const off_t largestFile = 16384;

// Discards libdvdread's messages, so opening a path that holds no disc logs nothing.
void quiet(void *, dvd_logger_level_t, const char *, va_list) {}
const dvd_logger_cb quietLogger = {quiet};

// One line: ID TITLE CHAPTER SECONDS AUDIO SUBTITLE, each within what a
// disc can hold.
bool parse(const std::string &line, std::string *disc, ResumePoint *p)
{
	char id[33], end;
	// The trailing %c matches only when text follows the sixth number, making the count 7, so
	// "61.00 0 1 extra" fails; "nan" is read by %lf and then rejected by seconds >= 0.
	if (sscanf(line.c_str(), "%32[0-9a-f] %d %d %lf %d %d%c", id, &p->title, &p->chapter, &p->seconds, &p->audio,
	           &p->subtitle, &end) != 6)
		return false;
	*disc = id;
	// A shorter ID fails the size check, and an ID of more than 32 digits already failed sscanf.
	return disc->size() == 32 && p->title >= 1 && p->title <= 99 && p->chapter >= 1 && p->chapter <= 999 &&
	       p->seconds >= 0 && p->seconds < 24 * 3600 && p->audio >= -1 && p->audio <= 7 && p->subtitle >= -1 &&
	       p->subtitle <= 31;
}

bool syncFolder(const std::string &file)
{
	std::string folder = file.substr(0, file.rfind('/'));
	int fd = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return false;
	// Flushing the folder makes the rename itself survive a power cut.
	fsync(fd);
	close(fd);
	return true;
}
}

void ResumeStore::load()
{
	// Read only once per object, so even after a rejected file the object keeps using its
	// in-memory list.
	if (loaded_)
		return;
	loaded_ = true;
	points_.clear();
	// O_NOFOLLOW refuses a symbolic link at the path; ENOENT, no file yet, is the ordinary case
	// and is not logged.
	int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0)
	{
		if (errno != ENOENT)
			fprintf(stderr, "vobplay: the resume file %s is ignored: %s\n", path_.c_str(), strerror(errno));
		return;
	}
	struct stat st;
	std::string text;
	const char *why = 0;
	// fstat on the open descriptor checks the very file being read; a FIFO, device or folder is
	// refused.
	if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode))
		why = "it is no plain file";
	else if (st.st_size > largestFile)
		why = "it is too large";
	else
	{
		text.resize((size_t)st.st_size);
		size_t got = 0;
		while (got < text.size())
		{
			ssize_t n = read(fd, &text[got], text.size() - got);
			if (n <= 0)
				break;
			got += (size_t)n;
		}
		// A short read, from a read error or a file that shrank, rejects the file.
		if (got < text.size())
			why = "it cannot be read";
	}
	close(fd);
	std::vector<std::pair<std::string, ResumePoint>> points;
	if (!why)
	{
		// Every line whole, ending in a line break: a file cut short is
		// told by its last line.
		size_t at = 0;
		int number = 0;
		while (!why && at < text.size())
		{
			size_t nl = text.find('\n', at);
			if (nl == std::string::npos)
			{
				why = "it is cut short";
				break;
			}
			std::string line = text.substr(at, nl - at);
			at = nl + 1;
			// The first line must equal the header exactly.
			if (number++ == 0)
			{
				if (line != header)
					why = "it is of another version or no resume file";
				continue;
			}
			std::pair<std::string, ResumePoint> entry;
			// Lines beyond maxDiscs are still checked but not kept.
			if (!parse(line, &entry.first, &entry.second))
				why = "a line is damaged";
			else if (points.size() < maxDiscs)
				points.push_back(entry);
		}
		// Only a zero-byte file reaches here with no line read.
		if (!why && number == 0)
			why = "it is empty";
	}
	if (why)
	{
		fprintf(stderr, "vobplay: the resume file %s is ignored: %s\n", path_.c_str(), why);
		return;
	}
	points_ = std::move(points);
}

bool ResumeStore::find(const std::string &disc, ResumePoint *point)
{
	load();
	for (const auto &p : points_)
		if (!disc.empty() && p.first == disc)
		{
			*point = p.second;
			return true;
		}
	return false;
}

bool ResumeStore::remember(const std::string &disc, const ResumePoint &point, std::string *error)
{
	load();
	std::string id;
	ResumePoint checked = point;
	char line[128];
	// Formatting and parsing back makes remember accept exactly what load would; checked keeps the
	// time rounded to milliseconds, so 83.5 is stored as 83.500.
	snprintf(line, sizeof line, "%s %d %d %.3f %d %d", disc.c_str(), point.title, point.chapter, point.seconds,
	         point.audio, point.subtitle);
	if (!parse(line, &id, &checked))
	{
		*error = "no point a disc can hold";
		return false;
	}
	for (auto i = points_.begin(); i != points_.end(); ++i)
		if (i->first == disc)
		{
			points_.erase(i);
			break;
		}
	// The old entry of the same disc was removed above, so each disc appears at most once and the
	// newest is first.
	points_.insert(points_.begin(), {disc, checked});
	if (points_.size() > maxDiscs)
		points_.resize(maxDiscs);
	return save(error);
}

bool ResumeStore::forget(const std::string &disc, std::string *error)
{
	load();
	for (auto i = points_.begin(); i != points_.end(); ++i)
		if (i->first == disc)
		{
			points_.erase(i);
			return save(error);
		}
	// Nothing to drop: the file is left unwritten.
	return true;
}

bool ResumeStore::save(std::string *error)
{
	std::string text = std::string(header) + "\n";
	for (const auto &p : points_)
	{
		char line[128];
		snprintf(line, sizeof line, "%s %d %d %.3f %d %d\n", p.first.c_str(), p.second.title, p.second.chapter,
		         p.second.seconds, p.second.audio, p.second.subtitle);
		text += line;
	}
	std::string folder = path_.substr(0, path_.rfind('/'));
	// Creates only the last folder level; its failure is left to open to report.
	if (!folder.empty())
		mkdir(folder.c_str(), 0755);
	std::string temp = path_ + ".new";
	// O_TRUNC discards any .new left from an earlier failed save.
	int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
	if (fd < 0)
	{
		*error = temp + ": " + strerror(errno);
		return false;
	}
	size_t done = 0;
	while (done < text.size())
	{
		ssize_t n = write(fd, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		done += (size_t)n;
	}
	bool written = done == text.size() && fsync(fd) == 0;
	// Saved before close, which may overwrite errno.
	int saved = errno;
	if (close(fd) != 0)
		written = false;
	if (!written || rename(temp.c_str(), path_.c_str()) != 0)
	{
		*error = path_ + ": " + strerror(written ? errno : saved ? saved : EIO);
		unlink(temp.c_str());
		return false;
	}
	// The file is already in place, so a failed folder sync does not fail the save.
	syncFolder(path_);
	return true;
}

std::string discIdentity(const std::string &path)
{
	dvd_reader_t *dvd = DVDOpen2(0, &quietLogger, path.c_str());
	if (!dvd)
		return std::string();
	unsigned char id[16];
	std::string text;
	if (DVDDiscID(dvd, id) == 0)
	{
		char hex[33];
		for (int i = 0; i < 16; ++i)
			snprintf(hex + 2 * i, 3, "%02x", id[i]);
		text = hex;
	}
	DVDClose(dvd);
	return text;
}
