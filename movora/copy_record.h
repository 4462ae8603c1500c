#ifndef MOVORA_COPY_RECORD_H
#define MOVORA_COPY_RECORD_H

#include <cstdint>

#include <estring.h>

// A copy's state on disk, beside its folder in the title folder, so that a
// host killed during the copy cannot leave a half copy passing for a whole
// one: ".NAME.copying" is written (and synced) before the job starts, the
// job's script renames it to ".NAME.copied" when cp has succeeded, and the
// plug-in removes it once it has checked the copy. Each step is one rename
// or unlink, so a crash leaves one state or the other.

// Writes the record that the copy into moviepath/name begins, holding the
// disc's size; false when it cannot be written.
bool beginCopyRecord(const eString &moviepath, const eString &name, uint64_t discBytes);

// The script line, after the copy line, that records a successful cp and
// leaves cp's status as $? for the line after it.
eString copyFinishedLine(const eString &moviepath, const eString &name);

// Removes the record of the copy into moviepath/name, whatever its state.
void endCopyRecord(const eString &moviepath, const eString &name);

// At the plug-in's start: every copy whose record an ended host left
// behind gets the DVD-Video layout; one that never finished is told to the
// viewer with what it holds. The records are then removed.
void settleInterruptedCopies(const eString &moviepath);

#endif
