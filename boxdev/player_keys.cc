#include "player_keys.h"

const PlayerKey playerKeys[] = {
	{remoteOk, remoteOk, playerPause, "pause"},
	{remoteExit, remoteExit, playerStop, "stop"},
	{remoteLeft, remoteLeft, playerChapterBack, "chapter"},
	{remoteRight, remoteRight, playerChapterOn, "chapter"},
	{remoteUp, remoteUp, playerTitleOn, "title"},
	{remoteDown, remoteDown, playerTitleBack, "title"},
	{remoteRed, remoteRed, playerMenu, "menu"},
	{remoteGreen, remoteGreen, playerAudio, "audio"},
	{remoteYellow, remoteYellow, playerSubtitles, "subs"},
	{remoteBlue, remoteBlue, playerSeekOn, "+1min"},
	{remote0, remote9, playerDigit, "chapter, 0 -10s"},
	// The remote's spare key: nothing else in a film, and the PC sends it
	// too (the page's button, the keyboard's a).
	{remoteBackspace, remoteBackspace, playerAngle, "angle"},
};
const size_t playerKeyCount = sizeof playerKeys / sizeof playerKeys[0];

PlayerAction playerActionOf(int key)
{
	for (const PlayerKey &k : playerKeys)
		if (key >= k.first && key <= k.last)
			return k.action;
	return playerNothing;
}
