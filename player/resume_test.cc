// Resuming a film and the viewer's language, beyond the resume file's own
// tests: a copy of a disc has the disc's identity, the offer's answer
// restores the streams and another key declines it, and the
// viewer's language chooses a disc's menus (English where the disc has none
// in it) and its sound. The discs are authored at test time by
// fixtures/make_resume_discs.sh.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "clock.h"
#include "disc_navigator.h"
#include "key_source.h"
#include "frame_buffer_file.h"
#include "harness.h"
#include "player_box.h"
#include "picture_output.h"
#include "playback.h"
#include "menu_language.h"
#include "remote_control_pipe.h"
#include "resume_points.h"
#include "sound_sink.h"

namespace
{
using WallClock = std::chrono::steady_clock;
const char *const kStore = "/tmp/resume_test.resume";

// The disc NAME, authored on first use into the build folder.
std::string disc(const std::string &name)
{
	const std::string dest = BUILD_DIR "/player_discs";
	const std::string command = "sh " SOURCE_DIR "/fixtures/make_resume_discs.sh " + dest + " " + name + " >/dev/null";
	EXPECT_EQ(system(command.c_str()), 0) << "authoring " << name;
	return dest + "/" + name;
}

void pause(double seconds)
{
	std::this_thread::sleep_for(std::chrono::milliseconds((int)(seconds * 1000)));
}
}

class ResumeStoreTest : public BoxTest
{
protected:
	static std::string discIdentity(const std::string &path)
	{
		DiscNavigator nav;
		std::string why;
		return nav.open(path, &why) ? nav.discId() : std::string();
	}
};

TEST_F(ResumeStoreTest, ADiscAndItsCopiesHaveOneIdentity)
{
	const std::string original = disc("resume");
	const std::string other = disc("languages");
	const std::string id = discIdentity(original);
	ASSERT_EQ(id.size(), 32u) << id;
	EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
	system(("rm -rf /tmp/copy && mkdir -p /tmp/copy && cp -a " + original + "/VIDEO_TS /tmp/copy/").c_str());
	EXPECT_EQ(discIdentity("/tmp/copy"), id) << "a copied folder";
	if (system("command -v genisoimage >/dev/null 2>&1") == 0)
	{
		ASSERT_EQ(system("genisoimage -quiet -dvd-video -V FILM -o /tmp/copy.iso /tmp/copy 2>/dev/null"), 0);
		EXPECT_EQ(discIdentity("/tmp/copy.iso"), id) << "an image of it";
	}
	EXPECT_NE(discIdentity(other), id) << "another disc";
	makeDirs("/tmp/nodisc");
	EXPECT_EQ(discIdentity("/tmp/nodisc"), "") << "no disc";
}

// The playback loop in this process, on the resume disc: a 12-second title
// of chapters at 0, 3, 6 and 9 s, English sound at 440 Hz and German at
// 880 Hz.
class ResumePlayback : public PlayerBox
{
protected:

	// One run of the player in this process until EXIT, with the resume
	// file kStore and the viewer's `language`: `during` gets the playback
	// while it plays; returns the point EXIT kept (title 0: none).
	ResumePoint run(const std::string &path, const std::function<void(Playback &)> &during,
	                const std::string &language = "en", SoundSink *sink = 0)
	{
		DiscNavigator nav;
		PictureOutput pictures;
		RemoteControlPipe keys;
		std::string why;
		EXPECT_TRUE(nav.open(path, &why, language)) << why;
		EXPECT_TRUE(pictures.open("/dev/fb0", &why)) << why;
		EXPECT_TRUE(keys.openForPlayer("/dev/rc0", &why)) << why;
		ResumePoints points(kStore);
		PipeKeySource source(keys);
		SteadyClock clock;
		Playback playback(nav, pictures, source, sink, clock);
		playback.resume = &points;
		int status = -1;
		std::thread player([&] { status = playback.run(); });
		during(playback);
		rc.sendKey("EXIT");
		player.join();
		EXPECT_EQ(status, 0);
		ResumePoint p;
		if (!ResumePoints(kStore).find(nav.discId(), &p))
			p.title = 0;
		return p;
	}
	// The colour in the picture's top left corner, 0 while it is dark.
	uint32_t pictureColour()
	{
		std::vector<uint32_t> pixels;
		fb.copyPicture(pixels);
		uint32_t p = pixels.size() > 40 * 720 + 40 ? pixels[40 * 720 + 40] & 0xffffff : 0;
		return (p >> 16) > 0x80 || (p >> 8 & 0xff) > 0x80 || (p & 0xff) > 0x80 ? p : 0;
	}
	static bool near(uint32_t a, uint32_t b)
	{
		for (int shift = 0; shift <= 16; shift += 8)
			if (abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > 60)
				return false;
		return true;
	}
	// Waits until the title has shown pictures up to `seconds`.
	static bool playedTo(Playback &playback, double seconds)
	{
		auto until = WallClock::now() + std::chrono::seconds(60);
		while (WallClock::now() < until)
		{
			if (playback.shownSeconds() >= seconds)
				return true;
			pause(0.02);
		}
		return false;
	}
};

TEST_F(ResumePlayback, OkOnTheOfferGoesOnWhereTheFilmStopped)
{
	const std::string path = disc("resume");
	remove(kStore);
	ResumePoint stopped = run(path, [&](Playback &p) {
		ASSERT_TRUE(playedTo(p, 4.0));
		rc.sendKey("GREEN");  // the German sound
		pause(0.3);
	});
	ASSERT_EQ(stopped.title, 1);
	EXPECT_EQ(stopped.chapter, 2);
	EXPECT_GE(stopped.seconds, 3.0);  // the time of the disc's last navigation packet
	EXPECT_LT(stopped.seconds, 7.0);
	EXPECT_EQ(stopped.audio, 1);
	EXPECT_EQ(stopped.subtitle, -1);

	const struct
	{
		const char *what;
		std::vector<std::string> keys;
		bool resumed;
	} table[] = {
		{"OK resumes", {"OK"}, true},
		// A key other than OK declines and still does what it does (here
		// nothing: the disc has no subtitles).
		{"another key: from the start", {"YELLOW"}, false},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.what);
		ResumePoints(kStore).remember(stopped);
		ResumePoint again = run(path, [&](Playback &p) {
			ASSERT_TRUE(playedTo(p, 0.1));
			for (const std::string &key : row.keys)
				rc.sendKey(key);
			pause(1.0);
		});
		ASSERT_EQ(again.title, 1);
		if (row.resumed)
		{
			EXPECT_EQ(again.chapter, 2);
			EXPECT_GE(again.seconds, stopped.seconds - 0.5) << "the time in the chapter, not its start";
			EXPECT_LT(again.seconds, stopped.seconds + 3);
			EXPECT_EQ(again.audio, 1) << "the sound the viewer chose";
		}
		else
		{
			EXPECT_EQ(again.chapter, 1);
			EXPECT_LT(again.seconds, 3.0);
			EXPECT_EQ(again.audio, -1);
		}
	}
}

// Keeps how often the sound's first channel crosses zero, to tell the
// disc's 440 Hz English stream from its 880 Hz German one.
class ToneSink : public SoundSink
{
public:
	void play(const AVFrame *frame, double) override
	{
		if (av_get_packed_sample_fmt((AVSampleFormat)frame->format) != AV_SAMPLE_FMT_FLT &&
		    av_get_packed_sample_fmt((AVSampleFormat)frame->format) != AV_SAMPLE_FMT_S16)
			return;
		bool planar = av_sample_fmt_is_planar((AVSampleFormat)frame->format);
		int step = planar ? 1 : frame->ch_layout.nb_channels;
		bool isFloat = av_get_packed_sample_fmt((AVSampleFormat)frame->format) == AV_SAMPLE_FMT_FLT;
		std::lock_guard<std::mutex> lock(mutex_);
		for (int i = 0; i < frame->nb_samples; ++i)
		{
			double x = isFloat ? ((const float *)frame->data[0])[i * step] : ((const int16_t *)frame->data[0])[i * step];
			if ((x >= 0) != (last_ >= 0))
				++crossings_;
			last_ = x;
		}
		samples_ += frame->nb_samples;
		rate_ = frame->sample_rate;
	}
	bool clock(double *) const override { return false; }
	void pause(bool) override {}
	void flush() override {}
	double frequency()
	{
		std::lock_guard<std::mutex> lock(mutex_);
		return samples_ && rate_ ? crossings_ / 2.0 / ((double)samples_ / rate_) : 0;
	}

private:
	std::mutex mutex_;
	double last_ = 0;
	long crossings_ = 0, samples_ = 0;
	int rate_ = 0;
};

TEST_F(ResumePlayback, TheViewersLanguageChoosesTheMenusAndTheSound)
{
	// German menus first on the disc, then English.
	const std::string languages = disc("languages");
	const struct
	{
		const char *language, *menus;
		uint32_t colour;
		double tone;
	} table[] = {
		{"de", "de", 0xff0000, 880},
		{"en", "en", 0x00ff00, 440},
		{"fr", "en", 0x00ff00, 440},  // none in French: English, not the disc's first
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.language);
		EXPECT_EQ(menuLanguageFor(languages, row.language), row.menus);
		remove(kStore);  // no offer to resume in the way of the menu's OK
		uint32_t seen = 0;
		ToneSink sink;
		run(languages, [&](Playback &p) {
			auto until = WallClock::now() + std::chrono::seconds(60);
			while (WallClock::now() < until && (seen = pictureColour()) == 0)
				pause(0.05);
			pause(0.3);
			rc.sendKey("OK");  // the menu's button plays the title
			ASSERT_TRUE(playedTo(p, 2.0));
		}, row.language, &sink);
		EXPECT_TRUE(near(seen, row.colour)) << std::hex << seen;
		EXPECT_NEAR(sink.frequency(), row.tone, 40) << "the title's sound";
	}
}
