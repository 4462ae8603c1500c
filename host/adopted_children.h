#ifndef HOST_ADOPTED_CHILDREN_H
#define HOST_ADOPTED_CHILDREN_H

#include <sys/types.h>

// The host inherits the orphans of its jobs and tools (it is their
// subreaper, or the box's first process): a fuseiso that went into the
// background, a job's grandchild. Nobody else waits for them, so the host
// does. A child that its owner waits for itself (a console container's
// shell) is registered here and left alone. GUI thread only.

// Registers `pid` as a child whose owner reaps it.
void ownChild(pid_t pid);
// Its owner has reaped it.
void disownChild(pid_t pid);

// Reaps every ended child that no owner waits for; returns how many. Stops
// at an owned child that has ended, which its owner is about to reap.
int reapAdoptedChildren();

#endif
