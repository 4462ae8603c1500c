#ifndef PLAYER_NAVIGATION_CHECK_H
#define PLAYER_NAVIGATION_CHECK_H

#include <stdint.h>

#include <string>

#include <dvdread/nav_types.h>

// Looks through the disc at `path` before libdvdnav runs it: libdvdnav
// trusts the IFO files and aborts the whole player on what no authoring
// tool writes. Refused are: an IFO file (and its backup) cut short, whose
// header or tables run past its end, looked at before libdvdread parses
// any; a title set whose film is an empty file; a program chain (first
// play, menus, titles) whose program map names no cell; a disc that
// declares no title sets, or a title in a title set beyond those it
// declares (so every title set a title reaches is looked through); and a
// jump or call that the format does not allow where it stands, such as a
// jump to a title inside a title set. False with the reason; true
// otherwise (a disc that cannot be read at all is left to libdvdnav to
// report).
bool checkNavigationData(const std::string &path, std::string *why);

// Where a command runs; what it may do depends on it.
enum class NavigationDomain
{
	FirstPlay,
	ManagerMenu,   // the disc's own menus (VIDEO_TS.IFO)
	TitleSetMenu,  // a title set's menus
	Title,         // a title set's titles
};

// Why the command (its 8 bytes as the disc holds them) may not run in
// `domain`, by the same rule the check above applies to the IFO files; 0
// when it may.
const char *misplacedCommand(const uint8_t bytes[8], NavigationDomain domain);

// The same for button `button` (1-based) of a navigation packet's
// highlight: its command comes with the film's blocks, after the check
// above, and libdvdnav runs it when the button is activated. 0 when it may
// run (or there is no such button).
const char *buttonFault(const pci_t &pci, int button, NavigationDomain domain);

#endif
