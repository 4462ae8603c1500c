// The black screen with a message: long reasons wrap within the part of
// the screen every TV shows, and a menu's buttons do not stay drawn over it.
// The on-screen line over the film wraps inside its band the same way.

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "frame_buffer_file.h"
#include "picture_output.h"

namespace
{
const int W = FrameBufferFile::width, H = FrameBufferFile::height;
const std::string kDevice = "/tmp/message_screen_fb";

struct Screen
{
	FrameBufferFile fb;
	PictureOutput out;
	Screen()
	{
		std::string why;
		EXPECT_TRUE(FrameBufferFile::create(kDevice, &why)) << why;
		EXPECT_TRUE(fb.open(kDevice, &why)) << why;
		EXPECT_TRUE(out.open(kDevice, &why)) << why;
	}
	std::vector<uint32_t> picture()
	{
		std::vector<uint32_t> p;
		fb.copyPicture(p);
		return p;
	}
};

// A black decoded picture of the screen's size; null when out of memory.
AVFrame *blackPicture()
{
	AVFrame *frame = av_frame_alloc();
	frame->width = W;
	frame->height = H;
	frame->format = AV_PIX_FMT_YUV420P;
	if (av_frame_get_buffer(frame, 0) < 0)
	{
		av_frame_free(&frame);
		return 0;
	}
	for (int plane = 0; plane < 3; ++plane)
		for (int y = 0; y < (plane ? H / 2 : H); ++y)
			memset(frame->data[plane] + y * frame->linesize[plane], plane ? 128 : 16, plane ? W / 2 : W);
	return frame;
}

bool lit(uint32_t p) { return (p & 0xffffff) != 0; }
}

TEST(MessageScreen, ALongReasonWrapsInsideTheSafeArea)
{
	Screen screen;
	const std::string why =
		"its navigation data is damaged (button 1 holds a jump to a menu that a title may only call, "
		"so the disc would stop here)";
	screen.out.showMessage({"This disc cannot be played", why});
	std::vector<uint32_t> p = screen.picture();
	int left = W, right = -1, top = H, bottom = -1;
	for (int y = 0; y < H; ++y)
		for (int x = 0; x < W; ++x)
			if (lit(p[(size_t)y * W + x]))
			{
				left = std::min(left, x);
				right = std::max(right, x);
				top = std::min(top, y);
				bottom = std::max(bottom, y);
			}
	ASSERT_GE(right, 0) << "no font: nothing drawn";
	// A twelfth of the width on either side is the TV's to hide.
	EXPECT_GE(left, W / 12);
	EXPECT_LT(right, W - W / 12);
	// The heading and at least three lines of the reason, one under the
	// other.
	EXPECT_GT(bottom - top, 3 * 18);
}

// The longest line the player builds (a title of many chapters, its
// sound, subtitles and angles, paused): every pixel of its text inside the
// band, the band inside the safe area.
TEST(MessageScreen, ALongLineStaysInsideItsBand)
{
	Screen screen;
	AVFrame *frame = blackPicture();
	ASSERT_NE(frame, nullptr);
	screen.out.show(frame, false,
	                "Title 12/12  Ch 99/99  1:23:45/2:01:00  Deutsch AC-3  Sub English  Angle 2/9  Paused");
	std::vector<uint32_t> p = screen.picture();
	int left = W, right = -1;
	for (int y = 0; y < H; ++y)
		for (int x = 0; x < W; ++x)
			if ((p[(size_t)y * W + x] & 0xff) > 0x80)  // the text's white, not the band's dark
			{
				left = std::min(left, x);
				right = std::max(right, x);
			}
	ASSERT_GE(right, 0) << "no font: nothing drawn";
	EXPECT_GE(left, 56);
	EXPECT_LT(right, W - 56);
	av_frame_free(&frame);
}

// A menu's button picture and its selected frame, then the disc turns out
// unplayable: the message screen is black but for its text.
TEST(MessageScreen, AMenusButtonFrameIsNotDrawnOverTheMessage)
{
	Screen screen;
	AVFrame *frame = blackPicture();
	ASSERT_NE(frame, nullptr);
	// A white frame around a button in the top-left corner, far from the
	// message's text.
	Subpicture button;
	button.x = 40;
	button.y = 40;
	button.w = 100;
	button.h = 60;
	button.codes.assign((size_t)button.w * button.h, 1);
	button.colours[1] = 0xffffffff;
	const uint32_t selected[4] = {0, 0xffff0000, 0, 0};
	screen.out.setSubpicture(button);
	screen.out.setHighlight(true, 40, 40, 139, 99, selected);
	screen.out.show(frame, false, std::string());
	EXPECT_TRUE(lit(screen.picture()[50 * W + 50])) << "the button is drawn over the menu";

	screen.out.showMessage({"This disc cannot be played", "its navigation data is damaged"});
	std::vector<uint32_t> p = screen.picture();
	long litInButton = 0;
	for (int y = 40; y < 100; ++y)
		for (int x = 40; x < 140; ++x)
			litInButton += lit(p[(size_t)y * W + x]);
	EXPECT_EQ(litInButton, 0);
	av_frame_free(&frame);
}
