#include "sound_device_sink.h"

#include <stdio.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

SoundDeviceSink::~SoundDeviceSink()
{
	freeConverter();
}

bool SoundDeviceSink::open(const std::string &path, std::string *error)
{
	return device_.open(path, error);
}

void SoundDeviceSink::freeConverter()
{
	swr_free(&convert_);
	av_channel_layout_uninit(&inLayout_);
	inRate_ = 0;
	inFormat_ = -1;
}

bool SoundDeviceSink::configure(const AVFrame *frame)
{
	// The same sound as before: the converter made for it, or none when it
	// could not be made (that was said once; a jump or a stream change
	// tries again).
	if (frame->format == inFormat_ && frame->sample_rate == inRate_ &&
	    av_channel_layout_compare(&frame->ch_layout, &inLayout_) == 0)
		return convert_ != 0;
	freeConverter();
	// A stream that says only how many channels it has gets the usual
	// layout for that many.
	AVChannelLayout in = {};
	if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
		av_channel_layout_default(&in, frame->ch_layout.nb_channels);
	else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0)
		return false;
	AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
	if (frame->sample_rate <= 0 || in.nb_channels <= 0 ||
	    swr_alloc_set_opts2(&convert_, &stereo, AV_SAMPLE_FMT_S16, SoundDeviceFile::rate, &in,
	                        (AVSampleFormat)frame->format, frame->sample_rate, 0, 0) < 0 ||
	    swr_init(convert_) < 0)
	{
		fprintf(stderr, "vobplay: cannot convert sound of %d Hz, %d channels, format %d: the film plays on without sound\n",
		        frame->sample_rate, frame->ch_layout.nb_channels, frame->format);
		av_channel_layout_uninit(&in);
		swr_free(&convert_);
		rememberInput(frame);
		return false;
	}
	av_channel_layout_uninit(&in);
	rememberInput(frame);
	return true;
}

void SoundDeviceSink::rememberInput(const AVFrame *frame)
{
	av_channel_layout_copy(&inLayout_, &frame->ch_layout);
	inRate_ = frame->sample_rate;
	inFormat_ = frame->format;
}

void SoundDeviceSink::play(const AVFrame *frame, double seconds)
{
	if (!device_.isOpen() || frame->nb_samples <= 0 || !configure(frame))
		return;
	// What the converter still holds from earlier pieces comes out first:
	// the output starts that much before this piece.
	const double held = (double)swr_get_delay(convert_, SoundDeviceFile::rate) / SoundDeviceFile::rate;
	const int room = swr_get_out_samples(convert_, frame->nb_samples);
	if (room <= 0)
		return;
	buffer_.resize((size_t)room * SoundDeviceFile::channels);
	uint8_t *out = reinterpret_cast<uint8_t *>(buffer_.data());
	const int n = swr_convert(convert_, &out, room, (const uint8_t **)frame->extended_data, frame->nb_samples);
	if (n <= 0)
		return;
	device_.write(buffer_.data(), (size_t)n, seconds - held, writeWaitMs);
}

bool SoundDeviceSink::clock(double *seconds) const
{
	return device_.isOpen() && device_.clock(seconds);
}

void SoundDeviceSink::pause(bool paused)
{
	if (device_.isOpen())
		device_.setPaused(paused);
}

void SoundDeviceSink::flush()
{
	// The converter's tail belongs to the sound before the jump.
	freeConverter();
	if (device_.isOpen())
		device_.flush();
}
