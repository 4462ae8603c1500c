#ifndef STBHOST_WEB_EVENTS_H
#define STBHOST_WEB_EVENTS_H

#include <atomic>
#include <memory>

#include "film_stream.h"
#include "picture_feed.h"
#include "web_daemon.h"

// GET /events for one page (server-sent events): "data: VERSION" for each
// new picture it has time for, "event: film" with "data: start" or
// "data: end" as a film begins or ends, and ": idle" after 15 s of
// nothing, which finds out a page that has gone. At most `maxStreams`
// pages at once: `open` counts them (503 beyond).
WebAnswer eventStream(PictureFeed &feed, FilmStream *film, std::atomic<int> &open, int maxStreams);

#endif
