#ifndef BOXDEV_SHARED_FILE_H
#define BOXDEV_SHARED_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// The memory-mapped files the box's devices are made of (the frame buffer,
// the sound device), shared between the host and the player, and the
// futex words inside them.

// Makes `path` anew as `size` zero bytes, readable and writable by every
// user (the player may run as another), with `headSize` bytes of `head`
// at its start; false with the reason.
bool createSharedFile(const std::string &path, size_t size, const void *head, size_t headSize, std::string *error);

// Maps `size` bytes of the existing file `path` for reading and writing,
// shared; null with the reason (missing, or smaller than `size`: then
// "PATH is not WHAT (too small)"). Unmap with munmap(map, size).
void *mapSharedFile(const std::string &path, size_t size, const char *what, std::string *error);

// Sleeps while `*word` is `seen`, at most timeoutMs (-1: no limit); a
// wake, a signal or a changed word ends it. Across processes.
void waitSharedWord(uint32_t *word, uint32_t seen, int timeoutMs);
// Wakes every waiter on `word`.
void wakeSharedWord(uint32_t *word);

#endif
