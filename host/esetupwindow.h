#ifndef HOST_ESETUPWINDOW_H
#define HOST_ESETUPWINDOW_H

#include "elistbox.h"
#include "estatusbar.h"
#include "ewindow.h"

// A window whose body is a menu list: UP/DOWN choose a row, OK fires the
// row's signal, EXIT closes the window. A status bar shows the row's help.
class eSetupWindow : public eWindow
{
public:
	// entries: the number of rows the body has room for; width in pixels of
	// the client area. The list has the focus; the window is centred.
	eSetupWindow(const char *title, int entries, int width);
	~eSetupWindow() override;

	eListBox<eListBoxEntryMenu> list;
	eStatusBar *statusbar;
};

#endif
