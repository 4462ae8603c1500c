#ifndef STBHOST_SHELF_MENU_H
#define STBHOST_SHELF_MENU_H

#include <string>

// The host's menu "Disc tray": one row for each disc on the virtual
// writer's shelf (see shelf.h), the one in the tray marked, and "Open the
// tray". A chosen disc goes into the tray, "Open the tray" ejects, and the
// menu tells the viewer and closes; EXIT leaves it unchanged. With a PC's
// own drive in the box there is no shelf, and the menu only says so.
void runShelfMenu(const std::string &drive);

#endif
