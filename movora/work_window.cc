#include "work_window.h"

#include <edebug.h>

#include "modal.h"

WorkWindow::WorkWindow(const eString &title, const eString &text, const bool &ended)
	: eWindow(1), ended_(ended)
{
	setText(title);
	cresize(eSize(460, 60));
	valign();
	eLabel *label = new eLabel(this, 0, 0, "eLabel");
	label->setName("work");
	label->move(ePoint(10, 10));
	label->resize(eSize(440, 40));
	label->setText(text);
}

int WorkWindow::eventHandler(const eWidgetEvent &event)
{
	// The work may have ended between the wait and the window's loop.
	if (event.type == eWidgetEvent::execBegin && ended_)
		close(0);
	return eWindow::eventHandler(event);
}

int WorkWindow::keyDown(int key)
{
	if (key == KEY_EXIT)
	{
		eDebug("[Movora] EXIT waits for the work to end");
		return 1;
	}
	return eWindow::keyDown(key);
}

void WorkWindow::run(const eString &title, const eString &text, const BackgroundWork::Work &work)
{
	bool ended = false;
	WorkWindow *shown = 0;
	BackgroundWork worker;
	if (!worker.start(work, [&] {
		    ended = true;
		    if (shown)
			    shown->close(0);
	    }))
	{
		// No way to wake the loop from another thread: the work runs here.
		const std::atomic<bool> never(false);
		work(never);
		return;
	}
	if (worker.waitFor(kQuietMs))
		return;
	WorkWindow window(title, text, ended);
	shown = &window;
	runModal(window);
	shown = 0;
	// The window is only ever closed by the work's end; should it not be,
	// the work is waited for here all the same.
	worker.waitFor(-1);
}
