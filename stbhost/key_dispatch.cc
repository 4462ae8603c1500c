#include "key_dispatch.h"

#include "hostapp.h"
#include "player_handover.h"

void dispatchKeyAction(const KeyAction &action, const std::function<void()> &snapshot,
                       const std::function<void()> &redraw)
{
	HostApp *host = HostApp::getInstance();
	switch (action.kind)
	{
	case KeyAction::Remote: host->deliverKey(action.key); break;
	case KeyAction::Quit: host->deliverKey(HostApp::keyFromName("EXIT")); break;
	case KeyAction::Snapshot:
		if (snapshot)
			snapshot();
		break;
	case KeyAction::Redraw:
		if (redraw)
			redraw();
		else
			host->invalidate();
		break;
	case KeyAction::None: break;
	}
}

bool carryKeyToPlayer(const KeyAction &action, const std::function<void()> &snapshot)
{
	if (action.kind == KeyAction::Remote)
		return PlayerHandover::getInstance()->sendKey(HostApp::keyName(action.key));
	if (action.kind == KeyAction::Snapshot && snapshot)
		snapshot();
	return true;
}
