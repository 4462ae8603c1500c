#ifndef MOVORA_CHECKBIN_H
#define MOVORA_CHECKBIN_H

#include <estring.h>

// The tool check shared by the main window and the media tools menu: 1 when
// "folder/name" exists (existence only), else the "Missing Binary..." box
// and 0.
int checkTool(const eString &folder, const char *name);

#endif
