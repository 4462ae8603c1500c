// The playback loop in the test's own process over the menu disc: the
// sound it hands its sink and the subtitles it draws, as the viewer
// changes them with GREEN and YELLOW.

#include <gtest/gtest.h>

#include <math.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "disc_navigator.h"
#include "frame_buffer_file.h"
#include "clock.h"
#include "harness.h"
#include "key_source.h"
#include "player_box.h"
#include "picture_output.h"
#include "playback.h"
#include "remote_control_pipe.h"
#include "sound_sink.h"

namespace
{
using WallClock = std::chrono::steady_clock;

// Keeps the first channel of every piece it is handed, by phase: the
// number of flushes so far (the player flushes its sink at each of the
// viewer's jumps and at a change of the audio stream), so that the phases
// follow the player's own steps, not the test's clock.
class RecordingSink : public SoundSink
{
public:
	std::atomic<int> phase{0};

	void play(const AVFrame *frame, double) override
	{

		std::lock_guard<std::mutex> lock(mutex_);
		rate_ = frame->sample_rate;
		std::vector<float> &out = samples_[phase];
		AVSampleFormat format = (AVSampleFormat)frame->format;
		int step = av_sample_fmt_is_planar(format) ? 1 : frame->ch_layout.nb_channels;
		for (int i = 0; i < frame->nb_samples; ++i)
		{
			int k = i * step;
			switch (av_get_packed_sample_fmt(format))
			{
			case AV_SAMPLE_FMT_FLT: out.push_back(((const float *)frame->data[0])[k]); break;
			case AV_SAMPLE_FMT_S16: out.push_back(((const int16_t *)frame->data[0])[k] / 32768.0f); break;
			case AV_SAMPLE_FMT_S32: out.push_back(((const int32_t *)frame->data[0])[k] / 2147483648.0f); break;
			default: break;
			}
		}
	}
	bool clock(double *) const override { return false; }
	// Seconds of sound handed over in `phase`.
	double seconds(int phase)
	{
		std::lock_guard<std::mutex> lock(mutex_);
		return rate_ > 0 ? (double)samples_[phase].size() / rate_ : 0;
	}
	void pause(bool) override {}
	void flush() override { ++phase; }

	// The strongest frequency (Hz, 10 Hz steps up to 2 kHz) in the last
	// half second heard in `phase`; 0 when too little was heard.
	int dominantFrequency(int phase)
	{
		std::lock_guard<std::mutex> lock(mutex_);
		const std::vector<float> &s = samples_[phase];
		size_t n = (size_t)rate_ / 2;
		if (rate_ <= 0 || s.size() < n)
			return 0;
		const float *x = s.data() + s.size() - n;
		int best = 0;
		double bestPower = 0;
		for (int f = 100; f <= 2000; f += 10)
		{
			// Goertzel's filter for one frequency.
			double w = 2 * M_PI * f / rate_, c = 2 * cos(w), a = 0, b = 0;
			for (size_t i = 0; i < n; ++i)
			{
				double y = x[i] + c * a - b;
				b = a;
				a = y;
			}
			double power = a * a + b * b - c * a * b;
			if (power > bestPower)
			{
				bestPower = power;
				best = f;
			}
		}
		return best;
	}

private:
	std::mutex mutex_;
	std::map<int, std::vector<float>> samples_;
	int rate_ = 0;
};

class PlaybackCore : public PlayerBox
{
protected:

	uint32_t pixel(int x, int y)
	{
		std::vector<uint32_t> pixels;
		fb.copyPicture(pixels);
		return pixels[(size_t)y * 720 + x] & 0xffffff;
	}
	// White pixels where the feature's subtitle goes (the 16:9 picture is
	// letterboxed), over the colour bars, which hold no white.
	int subtitlePixels()
	{
		std::vector<uint32_t> pixels;
		fb.copyPicture(pixels);
		int n = 0;
		for (int y = 415; y < 470; ++y)
			for (int x = 280; x < 440; ++x)
				n += (pixels[(size_t)y * 720 + x] & 0xffffff) == 0xffffff;
		return n;
	}
	bool waitFor(std::function<bool()> done, double seconds)
	{
		auto until = WallClock::now() + std::chrono::milliseconds((int)(seconds * 1000));
		while (WallClock::now() < until)
		{
			if (done())
				return true;
			fb.waitForChange(fb.sequence(), 50);
		}
		return false;
	}
	static void pause(double seconds) { std::this_thread::sleep_for(std::chrono::milliseconds((int)(seconds * 1000))); }
};
}

TEST_F(PlaybackCore, GreenChangesTheToneAndYellowTurnsTheSubtitlesOnAndOff)
{
	DiscNavigator disc;
	PictureOutput pictures;
	RemoteControlPipe keys;
	std::string why;
	ASSERT_TRUE(disc.open(SOURCE_DIR "/fixtures/menu_dvd", &why)) << why;
	ASSERT_TRUE(pictures.open("/dev/fb0", &why)) << why;
	ASSERT_TRUE(keys.openForPlayer("/dev/rc0", &why)) << why;
	RecordingSink sink;
	PipeKeySource source(keys);
	SteadyClock clock;
	Playback playback(disc, pictures, source, &sink, clock);
	int status = -1;
	std::thread player([&] { status = playback.run(); });

	// The menu's green, give or take the colour conversion. The bounds only
	// catch a hang: a sanitizer's build on a busy machine takes several
	// times the notice's 3 s to decode it.
	bool menu = waitFor([&] { return abs((int)(pixel(40, 40) >> 8 & 0xff) - 0x40) < 12; }, 60);
	EXPECT_TRUE(menu) << "the notice, then the menu";
	pause(0.3);
	rc.sendKey("OK");  // the jump to the feature: phase 1
	EXPECT_TRUE(waitFor([&] { return pixel(40, 40) == 0; }, 60)) << "the feature, letterboxed";
	pause(1.0);
	EXPECT_LT(subtitlePixels(), 20) << "subtitles start off";
	rc.sendKey("YELLOW");
	EXPECT_TRUE(waitFor([&] { return subtitlePixels() > 200; }, 60)) << "YELLOW shows the English subtitle";
	// The film's first sound comes behind its first pictures: enough of
	// the first stream to measure.
	EXPECT_TRUE(waitFor([&] { return sink.seconds(1) >= 0.6; }, 60));

	rc.sendKey("GREEN");  // the next stream: phase 2
	EXPECT_TRUE(waitFor([&] { return sink.seconds(2) >= 0.6; }, 60));
	rc.sendKey("YELLOW");
	EXPECT_TRUE(waitFor([&] { return subtitlePixels() < 20; }, 60)) << "the second press turns them off again";
	rc.sendKey("EXIT");
	player.join();
	EXPECT_EQ(status, 0);
	EXPECT_NEAR(sink.dominantFrequency(1), 440, 15) << "the disc's first stream: English, 440 Hz";
	EXPECT_NEAR(sink.dominantFrequency(2), 880, 15) << "GREEN: the German stream, 880 Hz";
}
