/*
 * Drives and draws a push button built on a label: OK presses it, and the caption is drawn centred
 * on the screen's grid of character cells in the colour its shortcut names.
 */
#include "ebutton.h"

#include "screen.h"

eButton::eButton(eWidget *parent, eLabel *descr, int takefocus, const char *deco)
	: eLabel(parent, 0, takefocus, deco)
{
}

int eButton::keyDown(int key)
{
	if (key != KEY_OK)
		return 0;
	pressed();
	return 1;
}

Colour eButton::shortcutColour() const
{
	const eString &c = getShortcut();
	if (c == "red")
		return Colour::Red;
	if (c == "green")
		return Colour::Green;
	if (c == "yellow")
		return Colour::Yellow;
	if (c == "blue")
		return Colour::Blue;
	return Colour::Text;
}

void eButton::redrawWidget(gPainter *painter, const eRect &)
{
	std::string caption = haveFocus() ? "[" + getText() + "]" : std::string(getText());
	eRect r = getClientRect();
	int cols = r.w / Screen::cellWidth, rows = r.h / Screen::cellHeight;
	int len = (int)textColumns(caption);
	// Example: a client 20 cells wide, 3 rows high, with a focused 6-column caption draws at
	// column 7, row 1; a caption wider than the row starts at column 0.
	int col = len < cols ? (cols - len) / 2 : 0;
	int row = rows > 1 ? (rows - 1) / 2 : 0;
	painter->text(eRect(r.x + col * Screen::cellWidth, r.y + row * Screen::cellHeight,
	                    r.w - col * Screen::cellWidth, Screen::cellHeight),
	              caption, shortcutColour(), Colour::Window);
}
