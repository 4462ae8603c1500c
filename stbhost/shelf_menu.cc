/*
 * Shows the "Disc tray" as a modal setup window. runShelfMenu first checks that the drive's Shelf
 * is virtual, then lists its discs, each row bound to insert with that disc's name, and adds a
 * last row bound to eject. Both actions first run the system eject on the drive through openTray,
 * and close the menu only when that succeeds.
 */
#include "shelf_menu.h"

#include <stdlib.h>

#include <vector>

#include "edebug.h"
#include "emessagebox.h"
#include "esetupwindow.h"
#include "shelf.h"

namespace
{
const char *const kTitle = "Disc tray";

void tell(const std::string &text, int icon)
{
	eMessageBox box(text.c_str(), kTitle, eMessageBox::btOK | icon);
	runModal(box);
}

class ShelfMenu : public eSetupWindow
{
public:
	// One row for each disc plus the "Open the tray" row, which is added last.
	ShelfMenu(const std::string &drive, const std::vector<Shelf::Disc> &discs)
		: eSetupWindow(kTitle, (int)discs.size() + 1, 400), shelf_(drive), drive_(drive)
	{
		valign();
		// Read once, so the "(in the tray)" mark shows the tray as it was when the menu opened.
		std::string current = shelf_.inTray();
		for (auto &disc : discs)
		{
			std::string text = disc.name + (disc.name == current ? "  (in the tray)" : "");
			std::string help = disc.kind + ": put it into the tray";
			auto *row = new eListBoxEntryMenu(&list, text.c_str(), help.c_str());
			// The name is bound by value, so each row's slot carries its own disc.
			row->selected.connect(sigc::bind(sigc::mem_fun(*this, &ShelfMenu::insert), disc.name));
		}
		auto *open = new eListBoxEntryMenu(&list, "Open the tray", "Take the disc out: the drive holds none");
		open->selected.connect(sigc::mem_fun(*this, &ShelfMenu::eject));
	}

private:
	Shelf shelf_;
	std::string drive_;

	// The disc in the tray comes out first, unmounted, as a viewer takes it
	// out of a real drive.
	void insert(std::string name)
	{
		std::string error;
		// openTray has already told the viewer why it failed, so this only returns and leaves the
		// menu open.
		if (!openTray())
			return;
		if (!shelf_.insert(name, &error))
		{
			eDebug("[host] %s", error.c_str());
			tell(error, eMessageBox::iconError);
			return;
		}
		eDebug("[host] %s is in the tray of %s", name.c_str(), drive_.c_str());
		tell(name + " is in the tray.", eMessageBox::iconInfo);
		close(0);
	}

	// The box's own eject, as the plug-in's tools run it; false, told to
	// the viewer, when the disc cannot come out.
	bool openTray()
	{
		int status = system(("eject " + drive_).c_str());
		eDebug("[host] eject %s: status %d", drive_.c_str(), status);
		if (status != 0)
			tell("The tray cannot be opened: the disc is busy.", eMessageBox::iconError);
		return status == 0;
	}

	void eject()
	{
		if (!openTray())
			return;
		tell("The tray is open: the drive holds no disc.", eMessageBox::iconInfo);
		close(0);
	}
};
}

void runShelfMenu(const std::string &drive)
{
	Shelf shelf(drive);
	if (!shelf.isVirtual())
	{
		tell("The drive is the PC's own: put a disc into it by hand.", eMessageBox::iconInfo);
		return;
	}
	ShelfMenu menu(drive, shelf.discs());
	runModal(menu);
}
