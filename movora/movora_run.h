#ifndef MOVORA_MOVORA_RUN_H
#define MOVORA_MOVORA_RUN_H

#include <econsole.h>
#include <elabel.h>
#include <ewindow.h>

// The job console window: runs one command line as a child while its modal
// loop runs, and shows the output page by page in one label.
class movora_Run : public eWindow
{
	eLabel *state;
	eString command;
	eConsoleAppContainer *app;

public:
	explicit movora_Run(eString command);
	~movora_Run() override;

	int eventHandler(const eWidgetEvent &event) override;
	void getData(eString chunk);
	void fsckClosed(int status);

	// Runs `command` in a console window: construct, show, exec, hide.
	static void runJob(const eString &command);
};

#endif
