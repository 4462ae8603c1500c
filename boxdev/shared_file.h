#ifndef BOXDEV_SHARED_FILE_H
#define BOXDEV_SHARED_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// The memory-mapped files the box's devices are made of (the frame buffer,
// the sound device), shared between the host and the player, and the
// futex words inside them.
//
// A device is a memfd sealed against shrinking and growing (and against
// further seals), held open without close-on-exec by the process that made
// it at a descriptor N of 100 or more, and its path is a symbolic link to
// /proc/self/fd/N. Every program the host starts inherits N, so the link
// reaches that one memfd in each of them; and whoever maps it maps the
// descriptor itself, never whatever the path names now. A program in the
// box may write the pixels, but can neither shrink the file under a
// mapping (the host would die of SIGBUS) nor make the host map a file of
// its own: replacing or removing the link damages only the path, which the
// host makes anew before the next film.

// Makes `path` a link to a new sealed memfd of `size` zero bytes, readable
// and writable by every user (the player may run as another), with
// `headSize` bytes of `head` at its start; the descriptor the path reached
// before is reused when it was such a device of this process. False with
// the reason.
bool createSharedFile(const std::string &path, size_t size, const void *head, size_t headSize, std::string *error);

// Maps `size` bytes of the device at `path` for reading and writing,
// shared; null with the reason (missing; "PATH is not WHAT (not a device
// of the box)" when the path does not reach a sealed memfd; "PATH is not
// WHAT (too small)"). Unmap with munmap(map, size).
void *mapSharedFile(const std::string &path, size_t size, const char *what, std::string *error);

// Sleeps while `*word` is `seen`, at most timeoutMs (-1: no limit); a
// wake, a signal or a changed word ends it. Across processes.
void waitSharedWord(uint32_t *word, uint32_t seen, int timeoutMs);
// Wakes every waiter on `word`.
void wakeSharedWord(uint32_t *word);

#endif
