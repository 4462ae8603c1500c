// Interlaced pictures on the frame buffer: woven into whole ones, with no
// combs on moving edges; progressive pictures and soft-telecined NTSC film
// untouched; and the picture the filter holds back shown at a break.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "deinterlacer.h"
#include "frame_buffer_file.h"
#include "picture_output.h"

namespace
{
const int W = FrameBufferFile::width, H = FrameBufferFile::height;

// The disc NAME, authored on first use into the build folder.
std::string disc(const std::string &name)
{
	const std::string dest = BUILD_DIR "/player_discs";
	const std::string command = "sh " SOURCE_DIR "/fixtures/make_player_discs.sh " + dest + " " + name + " >/dev/null";
	EXPECT_EQ(system(command.c_str()), 0) << "authoring " << name;
	return dest + "/" + name + "/VIDEO_TS/VTS_01_1.VOB";
}

// Every picture of the VOB's video, decoded as the player decodes it.
bool decodeAll(const std::string &path, const std::function<void(const AVFrame *)> &each)
{
	AVFormatContext *format = 0;
	if (avformat_open_input(&format, path.c_str(), 0, 0) < 0)
		return false;
	bool ok = false;
	AVCodecContext *video = 0;
	AVPacket *packet = av_packet_alloc();
	AVFrame *frame = av_frame_alloc();
	int stream = avformat_find_stream_info(format, 0) >= 0 ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, 0, 0) : -1;
	if (stream >= 0)
	{
		const AVCodec *codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
		video = avcodec_alloc_context3(codec);
		avcodec_parameters_to_context(video, format->streams[stream]->codecpar);
		video->thread_count = 1;
		ok = avcodec_open2(video, codec, 0) >= 0;
	}
	while (ok)
	{
		bool end = av_read_frame(format, packet) < 0;
		if (!end && packet->stream_index != stream)
		{
			av_packet_unref(packet);
			continue;
		}
		avcodec_send_packet(video, end ? 0 : packet);
		av_packet_unref(packet);
		while (avcodec_receive_frame(video, frame) >= 0)
			each(frame);
		if (end)
			break;
	}
	av_frame_free(&frame);
	av_packet_free(&packet);
	avcodec_free_context(&video);
	avformat_close_input(&format);
	return ok;
}

// The share of the picture's pixels (in per cent) that stand out from both
// their neighbours above and below the same way, as the lines of one field
// do from the other's where something moves: combs.
double combPercent(const std::vector<uint32_t> &p)
{
	auto luma = [&](int x, int y) {
		uint32_t c = p[(size_t)y * W + x];
		return (int)((c >> 16 & 0xff) * 77 + (c >> 8 & 0xff) * 150 + (c & 0xff) * 29) >> 8;
	};
	long combed = 0, all = 0;
	for (int y = 1; y < H - 1; ++y)
		for (int x = 0; x < W; ++x)
		{
			int up = luma(x, y) - luma(x, y - 1), down = luma(x, y) - luma(x, y + 1);
			combed += up * down > 24 * 24;
			++all;
		}
	return 100.0 * combed / all;
}

struct Screen
{
	FrameBufferFile fb;
	PictureOutput out;
	explicit Screen(const std::string &path)
	{
		std::string why;
		EXPECT_TRUE(FrameBufferFile::create(path, &why)) << why;
		EXPECT_TRUE(fb.open(path, &why)) << why;
		EXPECT_TRUE(out.open(path, &why)) << why;
	}
	std::vector<uint32_t> picture()
	{
		std::vector<uint32_t> p;
		fb.copyPicture(p);
		return p;
	}
};
}

// The moving pattern shot at 50 fields a second: every picture of it on
// the screen, with and without deinterlacing. Measured: 2.3 % of the
// worst picture combed as it is, 0.12 % woven.
TEST(Deinterlace, InterlacedPicturesReachTheScreenWithoutCombs)
{
	const std::string vob = disc("interlaced");
	const struct
	{
		bool deinterlacing;
		double least, most;  // comb per cent of the worst picture shown
	} table[] = {
		{false, 1.0, 100},
		{true, 0, 0.5},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.deinterlacing ? "deinterlaced" : "as it is");
		Screen screen("/tmp/deinterlace_fb");
		screen.out.setDeinterlacing(row.deinterlacing);
		long pictures = 0, interlacedPictures = 0;
		double worst = 0;
		ASSERT_TRUE(decodeAll(vob, [&](const AVFrame *frame) {
			interlacedPictures += Deinterlacer::interlaced(frame);
			screen.out.show(frame, false, std::string());
			// The first picture of a run is shown as it is, before its
			// follower lets the filter weave it.
			if (++pictures > 1)
				worst = std::max(worst, combPercent(screen.picture()));
		}));
		screen.out.flush(std::string());
		worst = std::max(worst, combPercent(screen.picture()));
		EXPECT_EQ(pictures, 50);
		EXPECT_EQ(interlacedPictures, 50) << "the fixture's pictures are marked interlaced";
		EXPECT_GE(worst, row.least);
		EXPECT_LE(worst, row.most);
	}
}

// Progressive pictures and NTSC film whose repeated fields the stream
// flags (3:2 pulldown in the decoder, not in the pictures) are shown
// exactly as without deinterlacing, and the filter never starts.
TEST(Deinterlace, ProgressiveAndSoftTelecinedFilmPassUntouched)
{
	for (const char *name : {"progressive", "ntsc_film"})
	{
		SCOPED_TRACE(name);
		Screen with("/tmp/deinterlace_with"), without("/tmp/deinterlace_without");
		without.out.setDeinterlacing(false);
		long pictures = 0, differing = 0, repeating = 0;
		ASSERT_TRUE(decodeAll(disc(name), [&](const AVFrame *frame) {
			repeating += frame->repeat_pict > 0;
			with.out.show(frame, false, std::string());
			without.out.show(frame, false, std::string());
			differing += with.picture() != without.picture();
			++pictures;
		}));
		EXPECT_GT(pictures, 40);
		EXPECT_EQ(differing, 0);
		if (std::string(name) == "ntsc_film")
		{
			EXPECT_GT(repeating, 0) << "the fixture's pulldown flags";
		}
	}
}

namespace
{
// How far apart two pictures are: the mean difference of their pixels'
// green, 0-255.
double distance(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
	double sum = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		sum += abs((int)(a[i] >> 8 & 0xff) - (int)(b[i] >> 8 & 0xff));
	return sum / a.size();
}
}

// The filter holds the newest picture back until the next one comes: at a
// break (a still follows, the title ends) the last one is shown all the
// same, and after a jump what it held is dropped unseen. A single picture
// (a menu's still) is on the screen at once.
TEST(Deinterlace, TheLastPictureBeforeABreakIsNotLost)
{
	std::vector<AVFrame *> frames;
	ASSERT_TRUE(decodeAll(disc("interlaced"), [&](const AVFrame *frame) { frames.push_back(av_frame_clone(frame)); }));
	ASSERT_EQ(frames.size(), 50u);
	Screen woven("/tmp/deinterlace_fb"), plain("/tmp/deinterlace_plain");
	plain.out.setDeinterlacing(false);

	// The last picture as it is, and the screen before and after the flush.
	for (AVFrame *f : frames)
		woven.out.show(f, false, std::string());
	plain.out.show(frames.back(), false, std::string());
	const std::vector<uint32_t> last = plain.picture(), before = woven.picture();
	woven.out.flush(std::string());
	const std::vector<uint32_t> after = woven.picture();
	EXPECT_LT(distance(after, last) * 2, distance(before, last)) << "the last picture is the one on the screen";
	EXPECT_LE(combPercent(after), 0.5) << "and woven";

	// A still alone.
	Screen still("/tmp/deinterlace_still");
	const std::vector<uint32_t> black = still.picture();
	still.out.show(frames[10], false, std::string());
	EXPECT_NE(still.picture(), black);
	still.out.flush(std::string());
	EXPECT_NE(still.picture(), black);

	// Two pictures in, one held back; a jump drops it, and a flush after it
	// draws nothing.
	still.out.show(frames[0], false, std::string());
	still.out.show(frames[1], false, std::string());
	const uint32_t seen = still.fb.sequence();
	still.out.reset();
	still.out.flush(std::string());
	EXPECT_EQ(still.fb.sequence(), seen);
	for (AVFrame *&f : frames)
		av_frame_free(&f);
}
