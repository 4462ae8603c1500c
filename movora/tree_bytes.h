#ifndef MOVORA_TREE_BYTES_H
#define MOVORA_TREE_BYTES_H

#include <atomic>
#include <cstdint>

#include <estring.h>

// Whether the entries right inside the walked folder whose names start
// with a dot count: a shell's `folder/*` passes over them.
enum class TreeTop { All, SkipHidden };

// The sum of the sizes of the regular files at and below `path`, without
// following symbolic links and counting each file (a hard link) and folder
// once; 0 when nothing can be read there. A walk costs a stat call a
// file, and a disc may hold thousands: run it off the GUI thread. Once
// `stop` is set the walk returns soon with what it has summed so far.
uint64_t treeBytes(const eString &path, TreeTop top = TreeTop::All, const std::atomic<bool> *stop = nullptr);

#endif
