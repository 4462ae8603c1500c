#ifndef PLAYER_VIDEO_OUT_H
#define PLAYER_VIDEO_OUT_H

#include <stdint.h>

#include <string>

#include "subpicture.h"

struct AVFrame;

// Where the playback loop's pictures go: the box's frame buffer
// (PictureOutput) in the program, a recorder in tests.
class VideoOut
{
public:
	virtual ~VideoOut() = default;
	// Shows a decoded picture with the subpicture and highlight set before,
	// and `line` (may be empty) at the bottom; `wide` is the title's 16:9
	// flag for a picture that carries no aspect ratio of its own.
	virtual void show(const AVFrame *frame, bool wide, const std::string &line) = 0;
	// Draws the last picture again with another line (pause, a key).
	virtual void redraw(const std::string &line) = 0;
	// At a break in the film (a still, a title's end): what the output
	// still holds back of the pictures shown (the deinterlacer's last
	// one) goes on the screen.
	virtual void flush(const std::string &line) = 0;
	// After a jump: what it holds back belongs to the past and is dropped.
	virtual void reset() = 0;
	// The subpicture drawn over the picture; an empty one draws nothing.
	// Takes effect at the next show or redraw.
	virtual void setSubpicture(const Subpicture &subpicture) = 0;
	// Within x0,y0-x1,y1 (inclusive, picture coordinates) the subpicture's
	// codes take these colours 0xAARRGGBB: a menu's selected button. `on`
	// false removes it.
	virtual void setHighlight(bool on, int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0, const uint32_t *colours = 0) = 0;
};

#endif
