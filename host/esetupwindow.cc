/*
 * Builds a setup window as a menu list over the top of the client area, then a one-cell gap, then
 * a status bar two cells high. The list gets the focus and the window is centred.
 */
#include "esetupwindow.h"

#include "screen.h"

namespace
{

const int statusHeight = 2 * Screen::cellHeight;

} // namespace

eSetupWindow::eSetupWindow(const char *title, int entries, int width) : eWindow(0), list(this)
{
	setText(title);
	// Zero or negative entries still leave room for one row.
	int rows = entries > 0 ? entries : 1;
	int listHeight = rows * eListBoxEntryText::getEntryHeight();
	// With 16-pixel rows and cells, 9 entries give 144 + 16 + 32 = 192 pixels of client height.
	cresize(eSize(width, listHeight + Screen::cellHeight + statusHeight));
	list.move(ePoint(0, 0));
	list.resize(eSize(width, listHeight));
	statusbar = new eStatusBar(this);
	statusbar->move(ePoint(0, listHeight + Screen::cellHeight));
	statusbar->resize(eSize(width, statusHeight));
	setFocus(&list);
	valign();
}

eSetupWindow::~eSetupWindow()
{
}
