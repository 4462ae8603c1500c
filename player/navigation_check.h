#ifndef PLAYER_NAVIGATION_CHECK_H
#define PLAYER_NAVIGATION_CHECK_H

#include <string>

// Looks through the disc at `path` before libdvdnav runs it: libdvdnav
// trusts the IFO files and aborts the whole player on what no authoring
// tool writes. Refused are: a program chain (first play, menus, titles)
// whose program map names no cell; a disc that declares no title sets, or
// a title in a title set beyond those it declares (so every title set a
// title reaches is looked through); and a jump or call that the format
// does not allow where it stands, such as a jump to a title inside a
// title set. False with the reason; true otherwise (a disc that cannot be
// read at all is left to libdvdnav to report).
bool checkNavigationData(const std::string &path, std::string *why);

#endif
