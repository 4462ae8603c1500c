#include "picture_output.h"

#include <string.h>

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace
{
const int W = FrameBufferFile::width, H = FrameBufferFile::height;
// The TV's shape: 720x576 pixels shown as 4:3.
const double screenAspect = 4.0 / 3.0;
}

PictureOutput::~PictureOutput()
{
	sws_freeContext(sws_);
}

bool PictureOutput::open(const std::string &device, std::string *error)
{
	return fb_.open(device, error);
}

void PictureOutput::placePicture(double aspect, int &x, int &y, int &w, int &h)
{
	w = W;
	h = H;
	if (aspect > screenAspect + 0.01)
		h = (int)(H * screenAspect / aspect + 0.5) & ~1;
	else if (aspect < screenAspect - 0.01)
		w = (int)(W * aspect / screenAspect + 0.5) & ~1;
	x = (W - w) / 2;
	y = (H - h) / 2;
}

void PictureOutput::show(const AVFrame *frame, bool wide, const std::string &line)
{
	if (!fb_.isOpen() || frame->width <= 0 || frame->height <= 0)
		return;
	wide_ = wide;
	draw(deinterlacing_ ? deinterlacer_.push(frame) : frame, wide, line);
}

void PictureOutput::flush(const std::string &line)
{
	if (const AVFrame *last = deinterlacer_.flush())
		if (fb_.isOpen())
			draw(last, wide_, line);
}

void PictureOutput::setDeinterlacing(bool on)
{
	deinterlacing_ = on;
	if (!on)
		deinterlacer_.reset();
}

void PictureOutput::draw(const AVFrame *frame, bool wide, const std::string &line)
{
	double aspect = wide ? 16.0 / 9 : 4.0 / 3;
	if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0)
		aspect = (double)frame->width * frame->sample_aspect_ratio.num / frame->sample_aspect_ratio.den / frame->height;
	int x, y, w, h;
	placePicture(aspect, x, y, w, h);
	bool newShape = x != x_ || y != y_ || w != w_ || h != h_;
	if (!sws_ || newShape || frame->width != srcW_ || frame->height != srcH_ || frame->format != srcFormat_)
	{
		sws_freeContext(sws_);
		sws_ = sws_getContext(frame->width, frame->height, (AVPixelFormat)frame->format, w, h, AV_PIX_FMT_RGB32,
		                      SWS_BILINEAR, 0, 0, 0);
		srcW_ = frame->width;
		srcH_ = frame->height;
		srcFormat_ = frame->format;
		x_ = x;
		y_ = y;
		w_ = w;
		h_ = h;
	}
	if (!sws_)
		return;
	last_.resize((size_t)W * H);
	if (newShape || last_.empty())
		std::fill(last_.begin(), last_.end(), 0xff000000u);
	// Scaled once into the kept copy, which the pause and the line reuse.
	uint8_t *dst[4] = {reinterpret_cast<uint8_t *>(&last_[(size_t)y * W + x]), 0, 0, 0};
	int dstStride[4] = {W * 4, 0, 0, 0};
	sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
	redraw(line);
}

void PictureOutput::redraw(const std::string &line)
{
	if (!fb_.isOpen() || last_.empty())
		return;
	fb_.beginPicture();
	uint32_t *pixels = fb_.pixels();
	memcpy(pixels, last_.data(), last_.size() * 4);
	drawSubpicture(pixels);
	drawLine(pixels, line);
	fb_.endPicture();
}

void PictureOutput::setHighlight(bool on, int x0, int y0, int x1, int y1, const uint32_t *colours)
{
	highlight_ = on && colours;
	hx0_ = x0;
	hy0_ = y0;
	hx1_ = x1;
	hy1_ = y1;
	for (int k = 0; k < 4; ++k)
		highlightColours_[k] = highlight_ ? colours[k] : 0;
}

void PictureOutput::drawSubpicture(uint32_t *pixels)
{
	const Subpicture &sp = subpicture_;
	if (sp.empty() || sp.codes.size() < (size_t)sp.w * sp.h)
		return;
	// The subpicture belongs to the disc's own raster, 720 wide and 576
	// (PAL) or 480 (NTSC) lines whatever the picture's own size: it is
	// scaled with the picture into its place on the screen.
	const int lines = subpictureLines(srcH_);
	for (int row = 0; row < sp.h; ++row)
	{
		int py = sp.y + row;
		int ty = y_ + (int)((long)py * h_ / lines);
		if (py < 0 || py >= lines || ty < 0 || ty >= H)
			continue;
		for (int col = 0; col < sp.w; ++col)
		{
			int px = sp.x + col;
			int tx = x_ + (int)((long)px * w_ / W);
			if (px < 0 || px >= W || tx < 0 || tx >= W)
				continue;
			int code = sp.codes[(size_t)row * sp.w + col];
			bool lit = highlight_ && px >= hx0_ && px <= hx1_ && py >= hy0_ && py <= hy1_;
			uint32_t c = lit ? highlightColours_[code] : sp.colours[code];
			uint32_t a = c >> 24;
			if (a == 0)
				continue;
			uint32_t &p = pixels[(size_t)ty * W + tx];
			uint32_t r = (((c >> 16) & 0xff) * a + ((p >> 16) & 0xff) * (255 - a)) / 255;
			uint32_t g = (((c >> 8) & 0xff) * a + ((p >> 8) & 0xff) * (255 - a)) / 255;
			uint32_t b = ((c & 0xff) * a + (p & 0xff) * (255 - a)) / 255;
			p = 0xff000000u | r << 16 | g << 8 | b;
		}
	}
}

int PictureOutput::subpictureLines(int pictureHeight)
{
	// NTSC pictures are 480 lines (or 240); PAL's 576 (or 288).
	return pictureHeight > 0 && 480 % pictureHeight == 0 ? 480 : H;
}

void PictureOutput::drawLine(uint32_t *pixels, const std::string &line)
{
	if (line.empty() || !text_.ready())
		return;
	// A dark band across the lower part of the picture, inside the area a
	// TV shows; a line too long for it (many streams, angles, paused)
	// goes on in a second row, the band growing upwards.
	const std::vector<std::string> rows = text_.wrap(line, W - 2 * 56);
	int h = text_.lineHeight() * (int)rows.size() + 12, top = std::max(0, H - 48 - h);
	for (int r = top; r < top + h && r < H; ++r)
		for (int k = 40; k < W - 40; ++k)
		{
			uint32_t &p = pixels[r * W + k];
			p = 0xff000000u | ((p >> 2) & 0x3f3f3f);
		}
	for (size_t i = 0; i < rows.size(); ++i)
		text_.draw(pixels, W, H, 56, top + 6 + (int)i * text_.lineHeight(), rows[i], 0xffffff);
}

void PictureOutput::showMessage(const std::vector<std::string> &lines)
{
	if (!fb_.isOpen())
		return;
	// A menu's buttons or a subtitle do not belong over the message.
	subpicture_ = Subpicture();
	highlight_ = false;
	deinterlacer_.reset();
	last_.assign((size_t)W * H, 0xff000000u);
	// What a TV may hide at its edges: a twelfth of each side.
	const int safeWidth = W - 2 * (W / 12);
	struct Row
	{
		std::string text;
		uint32_t colour;
	};
	std::vector<Row> rows;
	for (size_t i = 0; i < lines.size(); ++i)
		for (const std::string &part : text_.wrap(lines[i], safeWidth))
			rows.push_back(Row{part, i == 0 ? 0xffd040u : 0xffffffu});
	int lh = text_.lineHeight() + 8;
	int top = std::max(0, (H - lh * (int)rows.size()) / 2);
	for (size_t i = 0; i < rows.size(); ++i)
	{
		int w = std::min(text_.width(rows[i].text), safeWidth);
		text_.draw(last_.data(), W, H, (W - w) / 2, top + (int)i * lh, rows[i].text, rows[i].colour);
	}
	redraw(std::string());
}
