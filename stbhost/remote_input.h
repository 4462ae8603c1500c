#ifndef STBHOST_REMOTE_INPUT_H
#define STBHOST_REMOTE_INPUT_H

#include <vector>

// One press that reaches the host from outside its loop (the web page):
// keys of the remote control, from a key name or a typed text, or keys of
// the PC keyboard, which the key map (key_map.h) reads in the context of
// the moment they are delivered, exactly as the terminal does.
struct RemoteInput
{
	std::vector<int> keys;  // host keys (HostApp::deliverKey), or TermKeys
	bool keyboard = false;  // keys are TermKeys
};

// What became of a press handed to a key sink.
enum class PressResult
{
	Taken,  // it will be delivered
	Full,   // too many presses wait: try again later
	Busy,   // nothing can take it now (a player holds the remote control)
};

#endif
