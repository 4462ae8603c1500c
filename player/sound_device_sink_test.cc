// The playback loop in the test's own process with its sound going into
// the box's sound device: a listening stand-in for the host's sound card
// hears the fixture's 440 Hz tone, and the pictures follow what it hears;
// with nobody listening the film keeps the wall clock's pace.

#include <gtest/gtest.h>

#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "clock.h"
#include "disc_navigator.h"
#include "key_source.h"
#include "frame_buffer_file.h"
#include "harness.h"
#include "listening_card.h"
#include "picture_output.h"
#include "playback.h"
#include "remote_control_pipe.h"
#include "sound_device_file.h"
#include "sound_device_sink.h"

namespace
{
using WallClock = std::chrono::steady_clock;
const std::string kFixture = SOURCE_DIR "/fixtures/tiny_dvd";

class SoundIntoDevice : public BoxTest
{
protected:
	FrameBufferFile fb;
	RemoteControlPipe rc;
	DiscNavigator disc;
	PictureOutput pictures;
	RemoteControlPipe keys;
	SoundDeviceSink sink;
	std::string why;

	void SetUp() override
	{
		BoxTest::SetUp();
		ASSERT_TRUE(FrameBufferFile::create("/dev/fb0", &why)) << why;
		ASSERT_TRUE(SoundDeviceFile::create("/dev/dsp0", &why)) << why;
		ASSERT_TRUE(fb.open("/dev/fb0", &why)) << why;
		ASSERT_TRUE(rc.openForHost("/dev/rc0", &why)) << why;
		rc.drain();
		ASSERT_TRUE(disc.open(kFixture, &why)) << why;
		ASSERT_TRUE(pictures.open("/dev/fb0", &why)) << why;
		ASSERT_TRUE(keys.openForPlayer("/dev/rc0", &why)) << why;
		ASSERT_TRUE(sink.open("/dev/dsp0", &why)) << why;
	}
};
}

TEST_F(SoundIntoDevice, TheCardHearsTheToneAndThePicturesFollowIt)
{
	ListeningCard card("/dev/dsp0");
	ASSERT_TRUE(card.isOpen()) << card.error;
	PipeKeySource source(keys);
	SteadyClock clock;
	Playback playback(disc, pictures, source, &sink, clock);
	int status = -1;
	std::thread player([&] { status = playback.run(); });

	// Each picture against what is heard as it lands.
	std::vector<double> offsets;
	uint32_t seen = fb.sequence();
	auto until = WallClock::now() + std::chrono::seconds(15);
	while (playback.shownSeconds() < 3.5 && WallClock::now() < until)
	{
		fb.waitForChange(seen, 50);
		uint32_t now = fb.sequence();
		double heard;
		if (now != seen && !(now & 1) && card.heard(&heard))
			offsets.push_back(playback.shownSeconds() - heard);
		seen = now;
	}
	player.join();
	card.stop();
	EXPECT_EQ(status, 0);

	const std::vector<float> sound = card.samples();
	const double seconds = (double)sound.size() / SoundDeviceFile::rate;
	EXPECT_GT(seconds, 3.0) << "about the film's 4 seconds were heard";
	EXPECT_LT(seconds, 4.6);
	EXPECT_NEAR(ListeningCard::dominantFrequency(sound), 440, 10) << "the fixture's tone";
	// Zero crossings tell the tone's frequency without a filter bank too:
	// a resampling or channel mix-up shows as a wrong count.
	size_t from = sound.size() / 4, crossings = 0;
	for (size_t i = from + 1; i < sound.size() * 3 / 4; ++i)
		crossings += (sound[i - 1] < 0) != (sound[i] < 0);
	EXPECT_NEAR(crossings / 2.0 / ((sound.size() / 2.0) / SoundDeviceFile::rate), 440, 10);

	// How close each picture comes to its sound is the bench's figure on
	// a real card (BM_SeamlessJoinsSoundSync) and Pacing's test on the
	// test's clock: here, that pictures were shown while it was heard.
	EXPECT_FALSE(offsets.empty()) << "pictures were shown while sound was heard";
}

TEST_F(SoundIntoDevice, WithNobodyListeningTheFilmKeepsTheWallClock)
{
	SoundDeviceFile ring;
	ASSERT_TRUE(ring.open("/dev/dsp0", &why)) << why;
	PipeKeySource source(keys);
	SteadyClock clock;
	Playback playback(disc, pictures, source, &sink, clock);
	auto started = WallClock::now();
	EXPECT_EQ(playback.run(), 0);
	const double took = std::chrono::duration<double>(WallClock::now() - started).count();
	// Only a hang takes this long (the film is 4 s; a sanitizer's build on
	// a busy machine many times that).
	EXPECT_LT(took, 120.0) << "never waiting for a reader that is not there";
	EXPECT_GT(ring.writePosition(), 3u * SoundDeviceFile::rate) << "the sound was written all the same";
	double heard;
	EXPECT_FALSE(ring.clock(&heard));
	EXPECT_GT(playback.shown(), 80);
}

extern "C" {
#include <libavutil/frame.h>
}

// Sound the converter cannot take (here a sample format it does not know)
// leaves the film silent: the log says so once, with what the viewer loses,
// however many pieces of that sound follow.
TEST_F(SoundIntoDevice, SoundItCannotConvertIsToldOnce)
{
	AVFrame *frame = av_frame_alloc();
	ASSERT_TRUE(frame);
	frame->nb_samples = 1152;
	frame->sample_rate = 48000;
	frame->format = 1000;
	AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
	av_channel_layout_copy(&frame->ch_layout, &stereo);
	testing::internal::CaptureStderr();
	for (int i = 0; i < 5; ++i)
		sink.play(frame, i * 0.024);
	std::string log = testing::internal::GetCapturedStderr();
	av_frame_free(&frame);
	size_t told = 0;
	for (size_t at = log.find("vobplay: cannot convert sound"); at != std::string::npos; at = log.find("vobplay: cannot convert sound", at + 1))
		++told;
	EXPECT_EQ(told, 1u) << log;
	EXPECT_NE(log.find("without sound"), std::string::npos) << log;
}
