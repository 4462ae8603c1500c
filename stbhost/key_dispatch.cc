/*
 * Turns a mapped key action into its effect: dispatchKeyAction hands remote and typed keys to
 * HostApp and runs the snapshot or redraw callbacks, while carryKeyToPlayer sends the player only
 * the remote keys that have a remote-control name.
 */
#include "key_dispatch.h"

#include "ewidget.h"
#include "hostapp.h"
#include "keynames.h"
#include "player_handover.h"
#include "remote_keys.h"

void dispatchKeyAction(const KeyAction &action, const std::function<void()> &snapshot,
                       const std::function<void()> &redraw)
{
	HostApp *host = HostApp::getInstance();
	switch (action.kind)
	{
	case KeyAction::Remote:
	case KeyAction::Text: host->deliverKey(action.key); break;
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
	// The device carries the remote's keys by name; typed text means
	// nothing to the player.
	if (action.kind == KeyAction::Remote && remoteKeyOf(action.key) >= 0)
		return PlayerHandover::getInstance()->sendKey(remoteKeyName(remoteKeyOf(action.key)));
	if (action.kind == KeyAction::Snapshot && snapshot)
		snapshot();
	// Anything other than a named remote key counts as handled, so false means only that a send
	// failed.
	return true;
}
