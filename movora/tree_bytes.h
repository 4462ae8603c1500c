#ifndef MOVORA_TREE_BYTES_H
#define MOVORA_TREE_BYTES_H

#include <cstdint>

#include <estring.h>

// Whether the entries right inside the walked folder whose names start
// with a dot count: a shell's `folder/*` passes over them.
enum class TreeTop { All, SkipHidden };

// The sum of the sizes of the regular files at and below `path`, without
// following symbolic links and counting each file (a hard link) and folder
// once; 0 when nothing can be read there. A disc holds
// a few dozen files, so a walk costs a few dozen stat calls.
uint64_t treeBytes(const eString &path, TreeTop top = TreeTop::All);

#endif
