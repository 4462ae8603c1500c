#include <edebug.h>
#include <einit.h>

#include "ediscwatch.h"

// Enters the host's start-up sequence when the library is loaded.
eAutoInitP0<eDiscWatch> i_eDiscWatch(47, "eDiscWatchPlugin");

// Silences the log when no host provides eDebug; the host's own takes its
// place otherwise.
__attribute__((weak)) void eDebug(const char *, ...)
{
}
