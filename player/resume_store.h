#ifndef PLAYER_RESUME_STORE_H
#define PLAYER_RESUME_STORE_H

#include <string>
#include <utility>
#include <vector>

// Where a viewer stopped a film: the title, chapter and time in the title,
// and the audio and subtitle streams heard and shown then (by their numbers
// on the disc; -1: the disc's own audio, subtitles off).
struct ResumePoint
{
	int title = 0, chapter = 0;
	double seconds = 0;
	int audio = -1, subtitle = -1;
};

// The points where films were stopped, one per disc, the last `maxDiscs`
// discs, in one small file in the box's /var. A disc is known by its
// identity (discIdentity), not its path, so a copy and the disc it was made
// from resume alike. Every change writes the whole file anew beside it,
// flushed to the disk, and renames it into place, so a power cut leaves
// either the old file or the new one. A file that is corrupt, cut short or
// of another version is ignored (said once on standard error) and replaced
// by the next change; it never keeps a film from playing.
class ResumeStore
{
public:
	explicit ResumeStore(std::string path = defaultPath()) : path_(std::move(path)) {}
	static std::string defaultPath() { return "/var/vobplay/resume"; }
	static const size_t maxDiscs = 50;

	// The point stored for `disc`; false when there is none.
	bool find(const std::string &disc, ResumePoint *point);
	// Stores the point for `disc` (as the newest); false with why when the
	// file cannot be written.
	bool remember(const std::string &disc, const ResumePoint &point, std::string *error);
	// Removes the disc's point (its film was watched to the end).
	bool forget(const std::string &disc, std::string *error);

private:
	std::string path_;
	bool loaded_ = false;
	std::vector<std::pair<std::string, ResumePoint>> points_;  // the newest first

	void load();
	bool save(std::string *error);
};

// The disc's identity as libdvdread computes it (a digest of its IFO files)
// as 32 hexadecimal digits, or "" when it cannot be read.
std::string discIdentity(const std::string &path);

#endif
