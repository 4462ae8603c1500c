#ifndef MOVORA_WORK_WINDOW_H
#define MOVORA_WORK_WINDOW_H

#include <elabel.h>
#include <ewindow.h>

#include "background_work.h"

// A small window that says what is being done while work runs off the GUI
// thread, and closes itself when the work has ended.
class WorkWindow : public eWindow
{
public:
	// Runs `work` off the GUI thread and returns when it has ended. A work
	// that ends within a moment shows nothing; a longer one shows `text`
	// (already translated) under `title` meanwhile, and the remote's keys
	// reach that window. EXIT does not cut the work short: its result is
	// what the caller goes on with.
	static void run(const eString &title, const eString &text, const BackgroundWork::Work &work);

	// How long a work may take before the window is shown.
	static constexpr int kQuietMs = 300;

private:
	WorkWindow(const eString &title, const eString &text, const bool &ended);
	int eventHandler(const eWidgetEvent &event) override;
	int keyDown(int key) override;

	const bool &ended_;
};

#endif
