#ifndef TESTS_STATE_LABEL_H
#define TESTS_STATE_LABEL_H

// Kept apart from the rest of the harness, without GoogleTest, so that the
// benchmarks and the fuzz targets use the same lookup.

#include <elabel.h>

#include "movora_run.h"

// The job window's one output label (named "state"), or null.
inline eLabel *stateLabel(movora_Run &window)
{
	for (eWidget *child : window.getChildren())
		if (child->getName() == "state")
			return static_cast<eLabel *>(child);
	return 0;
}

#endif
