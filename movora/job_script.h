#ifndef MOVORA_JOB_SCRIPT_H
#define MOVORA_JOB_SCRIPT_H

#include <vector>

#include <estring.h>

// Writes a job script: the lines in order, each followed by "\n", mode
// 0777 (executable). The script is written to a temporary file beside it
// and renamed into place only when every byte reached the disk and the
// mode is set, so a failed write never leaves a stale or half script to
// run.
// Returns false (and shows the viewer a message box saying so) when the
// script could not be written; the caller must then not run it.
bool writeJobScript(const char *path, const std::vector<eString> &lines);

#endif
