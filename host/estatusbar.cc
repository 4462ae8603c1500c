/*
 * Draws a status bar whose text is worked out again on each redraw from whatever has the focus in
 * the bar's window, trying several help texts in a fixed order.
 */
#include "estatusbar.h"

#include "elistbox.h"
#include "etextinputfield.h"
#include "screen.h"

eStatusBar::eStatusBar(eWidget *parent, const char *deco) : eLabel(parent, 0, 0, deco)
{
}

eString eStatusBar::currentText()
{
	eWidget *focus = getTLW()->getFocus();
	if (!focus)
		return getText();
	// An edited field's edit help comes before its ordinary help text.
	if (auto *field = dynamic_cast<eTextInputField *>(focus))
		if (field->isEditing())
			return field->editHelpText;
	if (!focus->getHelpText().empty())
		return focus->getHelpText();
	// A list without help of its own shows its current row's (a menu).
	if (auto *list = dynamic_cast<eListBoxBase *>(focus))
		if (eListBoxEntry *row = list->getCurrentEntry())
			return row->getHelpText();
	// A focused widget with no help, and not a list with a current row, leaves the bar empty even
	// if the bar has text of its own.
	return eString();
}

void eStatusBar::redrawWidget(gPainter *painter, const eRect &)
{
	painter->text(getClientRect(), currentText(), Colour::Text, Colour::Window);
}
