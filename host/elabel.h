#ifndef HOST_ELABEL_H
#define HOST_ELABEL_H

#include "ewidget.h"

// A text label. Text is laid out in 8x16 pixel character cells, wrapped at
// word boundaries to the label's width (a word longer than a line is cut);
// "\n" starts a new line. Lines below the label's height are not drawn.
class eLabel : public eWidget
{
public:
	eLabel(eWidget *parent, int flags = 0, int takefocus = 0, const char *deco = "eLabel");

	// The laid-out size of the text wrapped to the label's width: the width
	// of the widest line and the height of all lines.
	eSize getExtend();

	void redrawWidget(gPainter *painter, const eRect &area) override;
};

#endif
