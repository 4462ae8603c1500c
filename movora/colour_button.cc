/*
 * Builds a button whose shortcut and shortcut pixmap both take the colour name, and loads its
 * decoration before the caption and help text are set.
 */
#include "colour_button.h"

eButton *makeColourButton(eWidget *parent, ePoint position, eSize size, const char *colour,
                          const char *caption, const eString &help)
{
	eButton *button = new eButton(parent, 0, 1, "eButton");
	button->move(position);
	button->resize(size);
	button->setShortcut(colour);
	button->setShortcutPixmap(colour);
	button->loadDeco();
	button->setText(caption);
	button->setHelpText(help);
	return button;
}
