#ifndef PLAYER_RESUME_POINTS_H
#define PLAYER_RESUME_POINTS_H

#include <stddef.h>

#include <string>
#include <vector>

// Where the viewer left each disc's film, so that the next time the disc is
// played the player can offer to go on from there: one small text file in
// the box's /var, keyed by the disc's identity (libdvdread's disc ID, the
// same for a disc, its copy and its burned copy), the most recent first,
// at most `capacity` discs, written whole and renamed into place.
//
//   vobplay-resume 1
//   DISCID TITLE CHAPTER SECONDS AUDIO SUBTITLE
//
// A file that is not of this form (damaged, cut off, of another version)
// is ignored as a whole with one log line, and written anew at the next
// point remembered. Anything but a regular file in its place (a FIFO, a
// device, a folder) is neither read nor written over: told in the log once
// and left alone, the player goes on without resume points.
struct ResumePoint
{
	std::string disc;  // 32 hex digits
	int title = 0, chapter = 0;
	double seconds = 0;
	int audio = -1, subtitle = -1;  // streams by their numbers on the disc; -1: the disc's own / off
};

class ResumePoints
{
public:
	static const size_t capacity = 50;
	static const char *defaultPath() { return "/var/etc/vobplay.resume"; }

	explicit ResumePoints(const std::string &path = defaultPath()) : path_(path) {}

	// The point kept for this disc; false when there is none.
	bool find(const std::string &disc, ResumePoint *point);
	// Keeps the point as the disc's (the most recent first).
	bool remember(const ResumePoint &point);
	// Drops the disc's point (its film was seen to the end).
	bool forget(const std::string &disc);

private:
	std::string path_;
	bool warned_ = false;
	bool refused_ = false;  // something other than a file was told of
	std::vector<ResumePoint> load();
	bool save(const std::vector<ResumePoint> &points);
};

#endif
