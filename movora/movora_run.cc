#include "movora_run.h"

#include <memory>

#include <edebug.h>
#include <i18n.h>

#include "background_work.h"
#include "modal.h"

movora_Run::movora_Run(eString command)
	: eWindow(1), state(0), command(command), app(0), ticker(0), asker(0)
{
	setText("Movora 0.51");
	cresize(eSize(540, 440));
	valign();

	state = new eLabel(this, 0, 0, "eLabel");
	state->setName("state");
	state->move(ePoint(5, 5));
	state->resize(eSize(530, 430));
}

movora_Run::~movora_Run()
{
	delete asker;
}

int movora_Run::eventHandler(const eWidgetEvent &event)
{
	switch (event.type)
	{
	case eWidgetEvent::execBegin:
		eWindow::globCancel = 1;
		app = new eConsoleAppContainer(command);
		if (app->getInFD() != -1 && app->getOutFD() != -1 && app->getErrFD() != -1)
		{
			eDebug("%s opened", command.c_str());
			outcome.started = true;
			CONNECT(app->dataAvail, SigC::slot(*this, &movora_Run::getData));
			CONNECT(app->appClosed, SigC::slot(*this, &movora_Run::fsckClosed));
			if (progress)
			{
				asker = new BackgroundWork();
				ticker = new eTimer();
				CONNECT(ticker->timeout, SigC::slot(*this, &movora_Run::tick));
				ticker->start(kProgressSeconds * 1000, false);
			}
		}
		else
		{
			eString text;
			text.sprintf("sorry, couldn't run %s ..", command.c_str());
			showMessage(_(text.c_str()), _("Movora 0.51"), eMessageBox::btOK | eMessageBox::iconError);
			close(-1);
		}
		return 1;
	case eWidgetEvent::execDone:
		eWindow::globCancel = 1;
		// Destroying the container ends the job's whole process group, so a
		// job the viewer walked away from does not keep running unseen.
		if (app)
		{
			delete app;
			app = 0;
		}
		delete ticker;
		ticker = 0;
		// Stops a walk still running and waits for it: it reads only its own
		// copies, and its answer has no window to go to.
		delete asker;
		asker = 0;
		return 1;
	default:
		return eWindow::eventHandler(event);
	}
}

namespace
{

// Whether `text` laid out in `measure` is taller than `height`. The lines
// of a prefix are lines of the whole text, so a prefix that is already too
// tall decides it without laying out a large chunk in full.
bool taller(eLabel &measure, const eString &text, int height)
{
	const size_t prefix = 16384;
	if (text.size() > prefix)
	{
		measure.setText(text.substr(0, prefix));
		if (measure.getExtend().height() > height)
			return true;
	}
	measure.setText(text);
	return measure.getExtend().height() > height;
}

} // namespace

void movora_Run::getData(eString chunk)
{
	eString candidate = state->getText() + chunk;

	// Only the page on screen is kept: when the chunk would overflow the
	// label, the page is dropped and starts again with the chunk.
	eLabel measure(this, 0, 0, "eLabel");
	measure.hide();
	measure.resize(eSize(state->getSize().width(), state->getSize().height() * 2));
	if (taller(measure, candidate, state->getSize().height()))
		candidate = std::move(chunk);

	state->setText(candidate);
}

void movora_Run::tick()
{
	if (!asker)
		return;
	// The answer is the thread's own until the join that comes before Done.
	auto line = std::make_shared<eString>();
	const JobProgress question = progress;
	// A walk that takes longer than the period is let finish, not doubled.
	if (!asker->start(
	        [question, line](const std::atomic<bool> &stop) {
		        eDebug("[Movora] progress walk begins");
		        *line = question(stop);
		        eDebug(stop ? "[Movora] progress walk stopped" : "[Movora] progress walk ends");
	        },
	        [this, line] { progressAnswered(*line); }))
		eDebug("[Movora] the job's progress is still being measured");
}

void movora_Run::progressAnswered(const eString &line)
{
	// An answer that comes after the job's end would follow its last line.
	if (!outcome.finished && !line.empty())
		getData(line);
}

void movora_Run::fsckClosed(int status)
{
	if (ticker)
		ticker->stop();
	outcome.finished = true;
	outcome.status = status;
	state->setText(state->getText() + "\n\nApplication finished! Please press EXIT to close Window..\n");
}

JobOutcome movora_Run::runJob(const eString &command, const JobProgress &progress)
{
	movora_Run window(command);
	window.progress = progress;
	runModal(window);
	return window.outcome;
}
