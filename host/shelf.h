#ifndef HOST_SHELF_H
#define HOST_SHELF_H

#include <string>
#include <vector>

// The discs of the box's virtual DVD writer. Beside the drive name (for
// the box /dev/cdroms/cdrom0) the folder shelf/ holds each disc as an
// image NAME.iso with its medium kind and state in NAME.disc
// ("kind=DVD+RW\nstate=blank\n"). The tray is the drive name itself: a
// symbolic link to the disc in it, or to the empty folder no-disc (or
// nothing) when it is empty. The box's
// disc tools (boxbin/) read and write the same.
class Shelf
{
public:
	struct Disc
	{
		std::string name;   // NAME, as --disc takes it
		std::string kind;   // DVD+RW, DVD-RW, DVD-R or DVD-ROM
	};

	explicit Shelf(const std::string &drive);

	// Whether the drive is the virtual writer: a name in /dev/cdroms that
	// is not a block device, nor a link to one, as the box's disc tools
	// decide.
	bool isVirtual() const;
	// The discs on the shelf, by name.
	std::vector<Disc> discs() const;
	// The name of the shelf disc in the tray, or "" when the tray holds none.
	std::string inTray() const;
	// Puts the disc into the tray in one rename, the disc in it before
	// going back onto the shelf. False with the reason when there is no
	// such disc or the tray holds an image that is not from the shelf.
	bool insert(const std::string &name, std::string *error);

private:
	std::string drive_, shelf_;
};

#endif
