#ifndef MOVORA_MODAL_H
#define MOVORA_MODAL_H

#include <emessagebox.h>
#include <ewindow.h>

// Windows run modally through the host's runModal (ewindow.h).

// A message box (text and title already translated), run modally; its
// result is ignored.
inline void showMessage(const eString &text, const eString &title, int flags)
{
	eMessageBox box(text, title, flags, 1, 0);
	runModal(box);
}

#endif
