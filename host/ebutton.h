#ifndef HOST_EBUTTON_H
#define HOST_EBUTTON_H

#include "elabel.h"

enum class Colour : unsigned char;

// A push button. OK while it has the focus, or its colour key anywhere in
// its window, presses it.
class eButton : public eLabel
{
public:
	eButton(eWidget *parent, eLabel *descr = 0, int takefocus = 1, const char *deco = "eButton");

	SigC::Signal0<void> selected;           // pressed
	void pressed() override { selected(); }

	// OK presses the button.
	int keyDown(int key) override;
	// The caption centred, in the shortcut's colour, in "[" "]" when focused.
	void redrawWidget(gPainter *painter, const eRect &area) override;

protected:
	// The colour the shortcut names (the text colour when it has none).
	Colour shortcutColour() const;
};

#endif
