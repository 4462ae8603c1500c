#ifndef STBHOST_WEB_FILM_H
#define STBHOST_WEB_FILM_H

#include "film_stream.h"
#include "web_daemon.h"

// GET /film.mp4 for one page: the film's stream (init segment, then the
// fragments from the next keyframe) until the film ends; 404 where the
// host cannot encode one (`film` null), 409 while none plays, 503 beyond
// the pages it takes. The stream is live and has no length: a Range header
// from its start ("bytes=0-", as a video element asks) gets the whole
// stream with 200, any other range 416. HEAD gets the head alone and takes
// no page's place.
WebAnswer filmAnswer(FilmStream *film, const WebRequest &request);

#endif
