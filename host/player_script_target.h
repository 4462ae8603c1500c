#ifndef HOST_PLAYER_SCRIPT_TARGET_H
#define HOST_PLAYER_SCRIPT_TARGET_H

#include <chrono>
#include <string>

#include "keyscript.h"

// What a key script drives while the player holds the frame buffer and
// the remote control: its keys go into the remote-control device, and the
// screen is the player's, which has no text. The script then runs on the
// hand-over thread (PlayerHandover's tick hook); the application attaches
// this target as the thread starts and its own again once it has ended.
class PlayerScriptTarget : public KeyScriptTarget
{
public:
	// The screen text while the player holds the screen.
	static const char *screenTextWhilePlaying() { return "(the player holds the screen)"; }

	// Journal: key NAME to the player.
	void deliverKey(int key) override;
	std::string screenText() const override { return screenTextWhilePlaying(); }
	// The GUI's windows are still open behind the player.
	bool anyWindowShown() const override { return true; }
	// Nothing of the GUI can close now: EXIT asks the player to end.
	void closeTopWindow() override;

	// Runs the script's next due step; returns how soon it wants the next
	// call in ms (-1: none). A script that has ended sends EXIT at most
	// every KeyScript::recheckMs, so a player that does not listen costs
	// no CPU.
	int tick(KeyScript &script);

private:
	std::chrono::steady_clock::time_point lastUnwind_;
};

#endif
