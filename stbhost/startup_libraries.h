#ifndef STBHOST_STARTUP_LIBRARIES_H
#define STBHOST_STARTUP_LIBRARIES_H

#include <string>
#include <vector>

// The libraries loaded at start-up, before the runlevels are entered: each
// file of the folder whose name holds ".so", in name order, or the one
// library given. A library that fails to load is logged loudly and left
// out; the host carries on. Returns the handles of those that loaded.
std::vector<void *> loadStartupLibraries(const std::string &folderOrFile);

#endif
