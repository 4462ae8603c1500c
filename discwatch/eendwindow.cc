/*
 * Lays out the fixed window, with the label inset 10 pixels on every side (10+180+10=200,
 * 10+80+10=100).
 */
#include "eendwindow.h"

eEndWindow::eEndWindow()
	: eWindow(1)
{
	cmove(ePoint(200, 200));
	cresize(eSize(200, 100));
	setText("End of dvd");
	label = new eLabel(this, 0, 0, "eLabel");
	label->move(ePoint(10, 10));
	label->resize(eSize(180, 80));
	label->setText("Press ok");
}

eEndWindow::~eEndWindow()
{
}
