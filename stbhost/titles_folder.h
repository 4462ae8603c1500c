#ifndef STBHOST_TITLES_FOLDER_H
#define STBHOST_TITLES_FOLDER_H

#include <string>

// --titles DIR: a folder of the PC that becomes the box's /hdd/dvd (see
// BoxOptions::titles). Checked before anything starts, so that a mistyped
// path, a file, a device or a folder the caller may not read is one clear
// line rather than an empty list: false with that line. The folder's own
// name must not be a symbolic link, which the box would not follow either.
bool checkTitlesFolder(const std::string &path, std::string *error);

#endif
