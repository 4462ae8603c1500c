#ifndef STBHOST_DISC_OPTION_H
#define STBHOST_DISC_OPTION_H

#include <string>

// --disc NAME: puts the shelf disc NAME of the kept box `boxFolder` into
// the virtual writer's tray, before the box is entered. False with a
// message naming the discs there are, when there is no such disc or no
// kept box.
bool putDiscIntoTray(const std::string &boxFolder, const std::string &name, std::string *error);

#endif
