#ifndef HOST_ETEXTINPUTFIELD_H
#define HOST_ETEXTINPUTFIELD_H

#include "ebutton.h"

// An editable one-line text. OK starts editing; while editing typed text is
// inserted at the cursor, LEFT/RIGHT move it, BACKSPACE deletes, OK ends
// the edit and EXIT ends it restoring the old text.
class eTextInputField : public eButton
{
public:
	eTextInputField(eWidget *parent, eLabel *descr = 0, eWidget *helpwidget = 0, const char *deco = "eNumber");

	// Shown in the status bar while the field is being edited.
	eString editHelpText;

	// The most bytes typing makes the text hold, as for a path: a key that
	// would pass it (or split a character there) is swallowed. Text set by
	// setText is kept as it is.
	static const size_t maxLength = 4096;

	bool isEditing() const { return editing_; }
	// Not editing: OK starts the edit, every other key is left to the
	// window. Editing: bytes below 0x100 and KEY_0..KEY_9 insert at the
	// cursor up to maxLength, LEFT/RIGHT move it, BACKSPACE deletes before it, OK keeps the
	// text, EXIT restores it; UP/DOWN are swallowed so the focus stays.
	int keyDown(int key) override;
	// Losing the focus ends an edit, keeping the text.
	void lostFocus() override;
	void redrawWidget(gPainter *painter, const eRect &area) override;

private:
	void endEdit(bool keep);
	bool editing_ = false;
	size_t cursor_ = 0;
	bool droppingCharacter_ = false;  // the rest of a character that did not fit
	eString saved_;
};

#endif
