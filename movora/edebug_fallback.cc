#include <edebug.h>

// The host's own eDebug takes this one's place when it provides one; on a
// host without it the plug-in's log lines go nowhere.
__attribute__((weak)) void eDebug(const char *, ...) {}
