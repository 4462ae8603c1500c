#ifndef STBHOST_KEY_DISPATCH_H
#define STBHOST_KEY_DISPATCH_H

#include <functional>

#include "key_map.h"

// The one way a front-end's key reaches whoever holds the remote control.

// GUI thread: does what a key action asks of the GUI. A remote key goes to
// HostApp::deliverKey, Quit is EXIT, Snapshot calls `snapshot`, Redraw
// calls `redraw` (HostApp::invalidate when it is unset).
void dispatchKeyAction(const KeyAction &action, const std::function<void()> &snapshot,
                       const std::function<void()> &redraw = nullptr);

// Any thread, while the player holds the remote control: a remote key goes
// into its remote-control device, Snapshot calls `snapshot` (a picture of
// the film), the rest (a typed byte too) means nothing to the player. False
// when a remote key does not reach it.
bool carryKeyToPlayer(const KeyAction &action, const std::function<void()> &snapshot);

#endif
