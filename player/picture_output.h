#ifndef PLAYER_PICTURE_OUTPUT_H
#define PLAYER_PICTURE_OUTPUT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "deinterlacer.h"
#include "frame_buffer_file.h"
#include "subpicture.h"
#include "text_painter.h"
#include "video_out.h"

struct AVFrame;
struct SwsContext;

// Draws the film into the box's frame buffer: each decoded picture
// deinterlaced where the decoder marks it interlaced (Deinterlacer), then
// scaled with libswscale to 720x576 at its display aspect ratio (the TV is
// 4:3; a wider picture gets black bars above and below), with the
// on-screen line over it when there is one.
class PictureOutput : public VideoOut
{
public:
	PictureOutput() = default;
	~PictureOutput();
	PictureOutput(const PictureOutput &) = delete;
	PictureOutput &operator=(const PictureOutput &) = delete;

	// Maps the frame buffer device; false with the reason.
	bool open(const std::string &device, std::string *error);
	bool isOpen() const { return fb_.isOpen(); }

	// Shows a decoded picture; `wide` is the title's 16:9 flag, used when
	// the picture does not carry its own aspect ratio. `line` (may be
	// empty) is drawn at the bottom. An interlaced picture is shown one
	// picture late, woven with the next one (see flush).
	void show(const AVFrame *frame, bool wide, const std::string &line) override;
	// Shows the interlaced picture the deinterlacer still holds back, if
	// any: at a break in the film (before a still is held, at a title's
	// end), so that the last picture is the one on the screen.
	void flush(const std::string &line) override;
	// Drops that picture: after a jump, where it belongs to the past.
	void reset() override { deinterlacer_.reset(); }
	// Deinterlacing on (the default) or off, for the bench.
	void setDeinterlacing(bool on);
	// Draws the last picture again with another line (pause, a key).
	void redraw(const std::string &line) override;
	// The subpicture drawn over the picture (a subtitle, a menu's buttons);
	// an empty one draws nothing. Takes effect at the next show or redraw.
	void setSubpicture(const Subpicture &subpicture) override { subpicture_ = subpicture; }
	// Within the rectangle x0,y0-x1,y1 (inclusive, picture coordinates) the
	// subpicture's codes take these colours 0xAARRGGBB instead: the
	// selected button of a menu. `on` false removes it.
	void setHighlight(bool on, int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0, const uint32_t *colours = 0) override;

	// A black screen with the lines of a message in its middle, each
	// wrapped within the part of the screen every TV shows. The film's
	// subpicture and highlight go with the film.
	void showMessage(const std::vector<std::string> &lines);

	// The lines of the raster a subpicture's coordinates are in, for a
	// picture of this height: 480 for NTSC, 576 for PAL.
	static int subpictureLines(int pictureHeight);

	// Where the picture goes (for tests and the bench): x, y, w, h.
	static void placePicture(double aspect, int &x, int &y, int &w, int &h);

private:
	FrameBufferFile fb_;
	TextPainter text_;
	SwsContext *sws_ = 0;
	int srcW_ = 0, srcH_ = 0, srcFormat_ = -1;
	int x_ = 0, y_ = 0, w_ = FrameBufferFile::width, h_ = FrameBufferFile::height;
	std::vector<uint32_t> last_;  // the last picture without its line
	Deinterlacer deinterlacer_;
	bool deinterlacing_ = true, wide_ = false;

	Subpicture subpicture_;
	bool highlight_ = false;
	int hx0_ = 0, hy0_ = 0, hx1_ = 0, hy1_ = 0;
	uint32_t highlightColours_[4] = {0, 0, 0, 0};

	void draw(const AVFrame *frame, bool wide, const std::string &line);
	void drawLine(uint32_t *pixels, const std::string &line);
	void drawSubpicture(uint32_t *pixels);
};

#endif
