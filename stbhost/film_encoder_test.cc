/*
 * Drives FilmEncoder end to end. A Receiver joins the FilmStream as a page would and collects
 * every piece, and the bytes are written to an MP4 file. decode reads that file back with FFmpeg
 * so the tests can check its size, keyframes, timestamps, first picture and sound. The first test
 * plays a 440 Hz tone through a SoundDeviceFile player while offering fifty moving pictures; the
 * second gives no sound device and no new pictures, and expects repeated stills and silence. Each
 * Receiver joins before start, so it takes the init segment first.
 */
#include "film_encoder.h"

#include <math.h>

#include <gtest/gtest.h>

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "harness.h"
#include "sound_device_file.h"

namespace
{
using namespace std::chrono;

// What a page would receive: every piece until the stream ends.
struct Receiver
{
	FilmStream &stream;
	FilmStream::Ticket ticket;
	std::string bytes;
	int pieces = 0;
	std::thread thread;
	// Joins at once, so the stream must already be open or the ticket is null. The thread stops at
	// the first result other than Data: Ended once the encoder stops, or Timeout after five quiet
	// seconds.
	explicit Receiver(FilmStream &s) : stream(s)
	{
		std::string why;
		ticket = stream.join(&why);
		thread = std::thread([this] {
			std::shared_ptr<const std::string> piece;
			FilmStream::Next n;
			while ((n = stream.next(ticket, &piece, seconds(5))) == FilmStream::Next::Data)
			{
				bytes += *piece;
				++pieces;
			}
		});
	}
	// The encoder must have stopped, ending the stream, before this runs; otherwise the join waits
	// out the five-second timeout.
	~Receiver() { thread.join(); }
};

struct Decoded
{
	int width = 0, height = 0, pictures = 0, keyframes = 0;
	bool firstIsKey = false, ptsRise = true;
	double videoSeconds = 0, soundSeconds = 0;
	int centreY = -1;              // of the first picture
	std::vector<float> left;       // the sound's left channel
};

// Reads an MP4 file back with FFmpeg, decoding the first picture and all sound.
bool decode(const std::string &path, Decoded *d, std::string *why)
{
	AVFormatContext *in = nullptr;
	if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(in, nullptr) < 0)
	{
		*why = "FFmpeg cannot read " + path;
		return false;
	}
	int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	int a = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
	if (v < 0 || a < 0)
	{
		*why = "a stream is missing";
		avformat_close_input(&in);
		return false;
	}
	d->width = in->streams[v]->codecpar->width;
	d->height = in->streams[v]->codecpar->height;
	AVCodecContext *vdec = avcodec_alloc_context3(avcodec_find_decoder(in->streams[v]->codecpar->codec_id));
	AVCodecContext *adec = avcodec_alloc_context3(avcodec_find_decoder(in->streams[a]->codecpar->codec_id));
	avcodec_parameters_to_context(vdec, in->streams[v]->codecpar);
	avcodec_parameters_to_context(adec, in->streams[a]->codecpar);
	avcodec_open2(vdec, nullptr, nullptr);
	avcodec_open2(adec, nullptr, nullptr);
	AVPacket *pkt = av_packet_alloc();
	AVFrame *frame = av_frame_alloc();
	int64_t lastPts = INT64_MIN, firstPts = 0, lastVideo = 0;
	while (av_read_frame(in, pkt) >= 0)
	{
		AVRational tb = in->streams[pkt->stream_index]->time_base;
		if (pkt->stream_index == v)
		{
			// The first packet's key flag and pts are the base for firstIsKey and videoSeconds.
			if (d->pictures == 0)
			{
				d->firstIsKey = pkt->flags & AV_PKT_FLAG_KEY;
				firstPts = pkt->pts;
			}
			d->keyframes += (pkt->flags & AV_PKT_FLAG_KEY) != 0;
			// lastPts starts at INT64_MIN, so the first packet always counts as rising.
			d->ptsRise = d->ptsRise && pkt->pts > lastPts;
			lastPts = lastVideo = pkt->pts;
			// The span from the first to the latest picture in the stream's time base; fifty
			// pictures 40 ms apart give about 1.96 s, not 2.
			d->videoSeconds = (lastVideo - firstPts) * av_q2d(tb);
			// Only the first picture is decoded, and the null packet flushes the decoder so it
			// gives that picture out without waiting for more.
			if (d->pictures++ == 0 && avcodec_send_packet(vdec, pkt) == 0)
			{
				avcodec_send_packet(vdec, nullptr);
				// The Y plane at row 288, column 360, the middle of a 720x576 picture.
				if (avcodec_receive_frame(vdec, frame) == 0)
					d->centreY = frame->data[0][frame->linesize[0] * 288 + 360];
			}
		}
		else if (pkt->stream_index == a && avcodec_send_packet(adec, pkt) == 0)
		{
			while (avcodec_receive_frame(adec, frame) == 0)
			{
				// The AAC decoder gives planar float, so data[0] holds the left channel alone.
				const float *l = (const float *)frame->data[0];
				d->left.insert(d->left.end(), l, l + frame->nb_samples);
			}
		}
		av_packet_unref(pkt);
	}
	// Assumes 48000 frames a second, the rate the tone is written at.
	d->soundSeconds = d->left.size() / 48000.0;
	av_frame_free(&frame);
	av_packet_free(&pkt);
	avcodec_free_context(&vdec);
	avcodec_free_context(&adec);
	avformat_close_input(&in);
	return true;
}

// The frequency of the loudest stretch: its rising zero crossings a second.
double toneOf(const std::vector<float> &s)
{
	size_t begin = 0;
	while (begin < s.size() && fabsf(s[begin]) < 0.05f)
		++begin;
	// 4800 samples are a tenth of a second at 48 kHz, counted from the first sample louder than
	// 0.05.
	begin += 4800;  // past the encoder's attack
	size_t end = begin, crossings = 0, first = 0, last = 0;
	for (size_t i = begin + 1; i < s.size(); ++i)
		if (s[i - 1] < 0 && s[i] >= 0)
		{
			if (crossings++ == 0)
				first = i;
			last = i;
			end = i;
		}
	(void)end;
	// n crossings span n-1 whole cycles: 441 crossings with 48000 samples between the first and
	// last give 440 * 48000 / 48000 = 440. One crossing or none gives 0.
	return crossings > 1 ? (crossings - 1) * 48000.0 / (last - first) : 0;
}
}

TEST_F(BoxTest, TheFilmEncoderStreamsEveryPictureAndTheBoxSoundAsFragmentedMp4)
{
	std::string why;
	ASSERT_TRUE(SoundDeviceFile::create("/tmp/dsp", &why)) << why;
	SoundDeviceFile player;
	ASSERT_TRUE(player.open("/tmp/dsp", &why)) << why;
	FilmStream stream;
	stream.open();
	FilmEncoder::Settings settings;
	settings.soundPath = "/tmp/dsp";
	FilmEncoder encoder(stream, settings);
	Receiver page(stream);

	std::vector<uint32_t> grey(720 * 576, 0x808080);
	ASSERT_TRUE(encoder.start(&grey, &why)) << why;
	std::atomic<bool> playing{true};
	double heardClock = -1;
	std::thread sound([&] {
		// A 440 Hz tone, written as a player does: ahead, as far as the
		// ring takes it, then at the pace of the reader.
		std::vector<int16_t> block(960 * 2);
		// Each block is 960 stereo frames, 20 ms at 48 kHz, stamped n * 0.02 s.
		for (size_t n = 0; playing; ++n)
		{
			for (size_t i = 0; i < 960; ++i)
				block[2 * i] = block[2 * i + 1] = (int16_t)(12000 * sin(2 * M_PI * 440 * (n * 960 + i) / 48000.0));
			player.write(block.data(), 960, n * 0.02, 100);
			if (heardClock < 0)
				player.clock(&heardClock);
		}
	});
	// Two seconds of a film at 25 pictures a second: a bar that moves.
	auto first = steady_clock::now();
	for (int i = 0; i < 50; ++i)
	{
		std::vector<uint32_t> picture = grey;
		for (int y = 0; y < 576; ++y)
			for (int x = i * 8; x < i * 8 + 40; ++x)
				picture[y * 720 + x] = 0xffffff;
		encoder.offerPicture(picture);
		std::this_thread::sleep_for(milliseconds(40));
	}
	// The loop also sleeps 40 ms after the last offer, so that is taken off to get the span from
	// the first offer to the last.
	double offered = duration<double>(steady_clock::now() - first).count() - 0.04;
	playing = false;
	sound.join();
	encoder.stop();
	FilmEncoder::Stats stats = encoder.stats();
	double afterStop;
	// After stop the encoder no longer reads the device, so the player should have no clock.
	EXPECT_FALSE(player.clock(&afterStop)) << "the encoder still claims to play the sound";
	EXPECT_GE(heardClock, 0) << "the player had no sound clock while the encoder read its sound";

	ASSERT_GT(page.pieces, 40);
	writeFile("/tmp/film.mp4", page.bytes);
	Decoded d;
	ASSERT_TRUE(decode("/tmp/film.mp4", &d, &why)) << why;
	EXPECT_EQ(d.width, 720);
	EXPECT_EQ(d.height, 576);
	EXPECT_TRUE(d.firstIsKey);
	EXPECT_TRUE(d.ptsRise);
	EXPECT_GE(d.pictures, 48) << "pictures were lost: " << stats.pictures << " encoded";
	// A keyframe a second, so a page can join within one.
	EXPECT_GE(d.keyframes, 2);
	// Stamped as captured: the span the pictures were offered in.
	EXPECT_NEAR(d.videoSeconds, offered, 0.1);
	EXPECT_NEAR(d.soundSeconds, d.videoSeconds, 0.3) << "the sound does not keep to the clock";
	EXPECT_NEAR(d.centreY, 126, 8) << "the first picture is not the grey one";
	EXPECT_NEAR(toneOf(d.left), 440, 8);
	// More than 48000 frames read from the device is more than one second of real sound out of
	// about two.
	EXPECT_GT(stats.soundFrames, 48000u);
}

TEST_F(BoxTest, TheFilmEncoderWithoutASoundDeviceStreamsSilenceAndRepeatsAStillPicture)
{
	FilmStream stream;
	stream.open();
	FilmEncoder::Settings settings;
	settings.soundPath = "/tmp/no-such-dsp";
	FilmEncoder encoder(stream, settings);
	std::string why;
	{
		// Scoped so the Receiver is joined right after stop has ended the stream.
		Receiver page(stream);
		std::vector<uint32_t> grey(720 * 576, 0x808080);
		ASSERT_TRUE(encoder.start(&grey, &why)) << why;
		// A paused film: no new picture for a second.
		std::this_thread::sleep_for(milliseconds(1000));
		encoder.stop();
		writeFile("/tmp/still.mp4", page.bytes);
	}
	Decoded d;
	ASSERT_TRUE(decode("/tmp/still.mp4", &d, &why)) << why;
	// With no new picture for a second and repeatAfter's default of 200 ms, the grey picture is
	// encoded again several times.
	EXPECT_GE(d.pictures, 4) << "the still picture was not sent again";
	EXPECT_GT(d.soundSeconds, 0.7);
	float loudest = 0;
	for (float x : d.left)
		loudest = std::max(loudest, fabsf(x));
	// Only padding silence is coded, so every decoded sample stays near zero.
	EXPECT_LT(loudest, 0.01f);
}
