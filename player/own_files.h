#ifndef PLAYER_OWN_FILES_H
#define PLAYER_OWN_FILES_H

#include <sys/stat.h>

#include <string>
#include <vector>

// The player's own small text files in the box (its settings, its resume
// points, its key cache's note). Any program in the box may put something
// else in their place: a FIFO that nobody writes, a link to /dev/zero, a
// folder. The player reads and writes only regular files (a link to one is
// followed), never waits on what it opens, reads at most a bound of each,
// and goes on with its defaults where anything else is found.

// What a file of this kind is, for a log line or the viewer ("a FIFO",
// "a device", "a folder", "a socket"); "" for a regular file.
const char *unlikeAFile(const struct stat &st);

// The bounds on one of the player's own files: the whole of it, and one
// line. What lies beyond is skipped with a line in the log.
const size_t ownFileBytes = 64 * 1024;
const size_t ownLineBytes = 1024;

// Reads the file at `path` as lines (without their '\n'): true with the
// lines; false when there is no file, or something other than a regular
// file is there. That is told in the log once for all the calls that share
// `told`; a line longer than the bound, or what lies past the file's bound,
// is skipped with a line in the log.
bool readOwnFile(const std::string &path, std::vector<std::string> *lines, bool *told);

// Writes `text` as the file at `path`: aside first (PATH.new, made anew,
// no link followed), synced and renamed into place, so that the file is
// either the old one or the new one. Only a regular file is written over,
// or a new one made; anything else there is told in the log once (see
// `told`) and left alone. False when the file is not written.
bool writeOwnFile(const std::string &path, const std::string &text, bool *told);

#endif
