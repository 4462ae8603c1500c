#ifndef MOVORA_MODAL_H
#define MOVORA_MODAL_H

#include <emessagebox.h>
#include <ewindow.h>

// The one way the plug-in runs a window modally: show, exec, hide.
// Returns exec's result.
inline int runModal(eWindow &window)
{
	window.show();
	int result = window.exec();
	window.hide();
	return result;
}

// A message box (text and title already translated), run modally; its
// result is ignored.
inline void showMessage(const eString &text, const eString &title, int flags)
{
	eMessageBox box(text, title, flags, 1, 0);
	runModal(box);
}

#endif
