#ifndef HOST_ESTATUSBAR_H
#define HOST_ESTATUSBAR_H

#include "elabel.h"

// Shows the help text of the widget that has the focus in its window (a
// text field being edited shows its second help text instead).
class eStatusBar : public eLabel
{
public:
	eStatusBar(eWidget *parent, const char *deco = "eStatusBar");

	// What the bar shows now, derived from the focus at the time of asking:
	// the focused widget's help text (a list without one: its current
	// row's), a text field's editHelpText while it is edited, the bar's own
	// text when nothing has the focus.
	eString currentText();

	void redrawWidget(gPainter *painter, const eRect &area) override;
};

#endif
