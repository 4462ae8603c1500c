#include "key_dispatch.h"

#include "ewidget.h"
#include "hostapp.h"
#include "player_handover.h"
#include "remote_keys.h"

void dispatchKeyAction(const KeyAction &action, const std::function<void()> &snapshot,
                       const std::function<void()> &redraw)
{
	HostApp *host = HostApp::getInstance();
	switch (action.kind)
	{
	case KeyAction::Remote: host->deliverKey(action.key); break;
	case KeyAction::Quit: host->deliverKey(KEY_EXIT); break;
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
	{
		// The device carries the remote's keys by name; a typed byte is no
		// key of the remote and means nothing to the player.
		if (action.key < KEY_UP || action.key - KEY_UP >= remoteKeyCount)
			return true;
		return PlayerHandover::getInstance()->sendKey(remoteKeyName(action.key - KEY_UP));
	}
	if (action.kind == KeyAction::Snapshot && snapshot)
		snapshot();
	return true;
}
