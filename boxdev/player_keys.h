#ifndef BOXDEV_PLAYER_KEYS_H
#define BOXDEV_PLAYER_KEYS_H

#include <stddef.h>

#include "remote_keys.h"

// What the player does with each remote key where a menu's buttons do not
// take it: the one table that the player's dispatch (Playback::handleKey)
// and the front-ends' help lines read, in the order the help lists them.
enum PlayerAction
{
	playerNothing, playerPause, playerStop, playerChapterBack, playerChapterOn, playerTitleOn, playerTitleBack,
	playerMenu, playerAudio, playerSubtitles, playerSeekOn, playerDigit, playerAngle,
};

struct PlayerKey
{
	RemoteKey first, last;  // the keys it holds (the digits are one row)
	PlayerAction action;
	const char *help;       // a word or two for a help line; rows next to each
	                        // other with the same words share them (Left/Right)
};

extern const PlayerKey playerKeys[];
extern const size_t playerKeyCount;

// The action of a remote key (RemoteKey); playerNothing for none.
PlayerAction playerActionOf(int key);

#endif
