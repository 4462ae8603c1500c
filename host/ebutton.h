#ifndef HOST_EBUTTON_H
#define HOST_EBUTTON_H

#include "elabel.h"

// A push button. OK while it has the focus, or its colour key anywhere in
// its window, presses it.
class eButton : public eLabel
{
public:
	eButton(eWidget *parent, eLabel *descr = 0, int takefocus = 1, const char *deco = "eButton");

	SigC::Signal0<void> selected;           // pressed
	void pressed() override { selected(); }

	int keyDown(int key) override;
	void redrawWidget(gPainter *painter, const eRect &area) override;
};

#endif
