#ifndef STBHOST_FILE_BROWSER_H
#define STBHOST_FILE_BROWSER_H

#include <string>

// The host's file browser: a window that lists a folder, offers each file
// to the file handler's fileFound, shows the references the handlers add
// (and the sub-folders), and plays the chosen one through the service
// interface. Returns when the viewer leaves it with EXIT.
void runFileBrowser(const std::string &folder);

#endif
