/*
 * Inserts a named disc from a kept box's shelf into the tray; on failure it appends the shelf's
 * disc names to the error.
 */
#include "disc_option.h"

#include "shelf.h"

bool putDiscIntoTray(const std::string &boxFolder, const std::string &name, std::string *error)
{
	if (boxFolder.empty())
	{
		*error = "--disc needs --box DIR: a fresh box has no shelf";
		return false;
	}
	// A kept box's DIR/cdroms is the box's /dev/cdroms.
	Shelf shelf(boxFolder + "/cdroms/cdrom0");
	if (shelf.insert(name, error))
		return true;
	std::string names;
	// Joined by commas: discs A and B give "A, B".
	for (auto &disc : shelf.discs())
		names += (names.empty() ? "" : ", ") + disc.name;
	*error += names.empty() ? " (the shelf is empty)" : " (the discs there: " + names + ")";
	return false;
}
