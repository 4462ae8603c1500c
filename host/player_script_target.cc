#include "player_script_target.h"

#include "edebug.h"
#include "ewidget.h"
#include "journal.h"
#include "keynames.h"
#include "player_handover.h"
#include "remote_keys.h"

void PlayerScriptTarget::deliverKey(int key)
{
	// The device carries the remote's keys; a typed byte of a `text` step
	// is none of them and means nothing to the player.
	const int remoteKey = remoteKeyOf(key);
	if (remoteKey < 0)
	{
		eDebug("[host] typed text does not reach the player");
		return;
	}
	std::string name = remoteKeyName(remoteKey);
	// Journaled first: the player may answer the key before this returns.
	Journal::addf("key %s to the player", name.c_str());
	if (!PlayerHandover::getInstance()->sendKey(name))
		eDebug("[host] the key %s does not reach the player", name.c_str());
}

void PlayerScriptTarget::closeTopWindow()
{
	PlayerHandover::getInstance()->sendKey(remoteKeyName(remoteExit));
}

int PlayerScriptTarget::tick(KeyScript &script)
{
	if (!script.finished())
	{
		// As the GUI's loop does: a look at every wake-up, the script says
		// how soon the next one is due.
		script.step();
		return script.delayMs();
	}
	auto now = std::chrono::steady_clock::now();
	auto next = lastUnwind_ + std::chrono::milliseconds(KeyScript::recheckMs);
	if (now < next)
		return (int)std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
	lastUnwind_ = now;
	script.step();
	return KeyScript::recheckMs;
}
