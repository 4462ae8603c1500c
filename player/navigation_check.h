#ifndef PLAYER_NAVIGATION_CHECK_H
#define PLAYER_NAVIGATION_CHECK_H

#include <string>

// Looks through every program chain of the disc at `path` (first play,
// menus, titles) before libdvdnav runs it: libdvdnav trusts the IFO's
// program maps and aborts the whole player on one that names no cell.
// False with the reason when a chain is damaged; true otherwise (a disc
// that cannot be read at all is left to libdvdnav to report).
bool checkNavigationData(const std::string &path, std::string *why);

#endif
