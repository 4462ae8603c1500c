/*
 * Measures and draws a label's text in character cells; getExtend wraps the text to the client
 * width, and redrawWidget paints it over the window colour.
 */
#include "elabel.h"

#include <algorithm>

#include "screen.h"

eLabel::eLabel(eWidget *parent, int flags, int takefocus, const char *deco) : eWidget(parent, takefocus)
{
	setDecoName(deco);
}

eSize eLabel::getExtend()
{
	std::vector<std::string> lines = layoutText(getText(), getClientSize().w / Screen::cellWidth);
	size_t widest = 0;
	for (const std::string &line : lines)
		widest = std::max(widest, textColumns(line));
	// With 8x16 cells, lines of 5 and 12 columns give 96 by 32 pixels.
	return eSize((int)widest * Screen::cellWidth, (int)lines.size() * Screen::cellHeight);
}

void eLabel::redrawWidget(gPainter *painter, const eRect &)
{
	painter->text(getClientRect(), getText(), Colour::Text, Colour::Window);
}
