#ifndef STBHOST_FILM_ERRORS_H
#define STBHOST_FILM_ERRORS_H

#include <string>

extern "C" {
#include <libavutil/error.h>
}

// An FFmpeg error code as words.
inline std::string averror(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = "";
	av_strerror(code, text, sizeof text);
	return text;
}

#endif
