/*
 * Codes the device's sound as AAC at SoundDeviceFile's rate and channel count. readUntil reads
 * interleaved 16-bit frames up to the due count, fills what the device does not give with zeros,
 * and appends them to pending_. encodePending turns each whole AAC frame of that into planar
 * floats, codes it and hands the packets to the muxer. The order is open, then listen if there is
 * a device, then prime once before any readUntil, since prime sets where the timeline starts.
 */
#include "film_sound.h"

#include "edebug.h"
#include "film_errors.h"

FilmSound::~FilmSound()
{
	avcodec_free_context(&audio_);
	av_frame_free(&sound_);
	av_packet_free(&packet_);
	if (dsp_.isOpen())
		dsp_.stopHearing();
}

bool FilmSound::open(int kbps, std::string *error)
{
	const AVCodec *aac = avcodec_find_encoder_by_name("aac");
	if (!aac)
	{
		*error = "FFmpeg lacks the aac encoder";
		return false;
	}
	audio_ = avcodec_alloc_context3(aac);
	if (!audio_)
	{
		*error = "out of memory for the film's sound";
		return false;
	}
	audio_->sample_rate = SoundDeviceFile::rate;
	av_channel_layout_default(&audio_->ch_layout, SoundDeviceFile::channels);
	audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
	audio_->bit_rate = kbps * 1000;
	audio_->time_base = AVRational{1, SoundDeviceFile::rate};
	audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	int r = avcodec_open2(audio_, aac, nullptr);
	if (r < 0)
	{
		*error = "cannot open the AAC encoder: " + averror(r);
		return false;
	}
	sound_ = av_frame_alloc();
	packet_ = av_packet_alloc();
	if (!sound_ || !packet_)
	{
		*error = "out of memory for the film's sound";
		return false;
	}
	sound_->format = AV_SAMPLE_FMT_FLTP;
	sound_->nb_samples = audio_->frame_size;
	av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
	sound_->sample_rate = audio_->sample_rate;
	if (av_frame_get_buffer(sound_, 0) < 0)
	{
		*error = "out of memory for the film's sound";
		return false;
	}
	return true;
}

bool FilmSound::listen(const std::string &path, std::string *why)
{
	return dsp_.open(path, why);
}

void FilmSound::failed(const char *step, int code)
{
	if (failureTold_)
		return;
	failureTold_ = true;
	eDebug("[web] the film's sound could not be encoded (%s: %s): the page's film has gaps in its sound "
	       "(told once)", step, averror(code).c_str());
}

void FilmSound::prime(FilmMuxer &mux)
{
	// With 1024-sample AAC frames the two silent frames get pts -2048 and -1024, so real sound
	// starts at 0. 4 * frame_size int16 values are two frames of stereo.
	framesCoded_ = -2 * (int64_t)audio_->frame_size;
	pending_.assign((size_t)audio_->frame_size * 4, 0);
	encodePending(mux);
}

void FilmSound::encodePending(FilmMuxer &mux)
{
	size_t frame = (size_t)audio_->frame_size;
	size_t used = 0;
	// Each frame is two int16 values, left then right, so this relies on a two-channel device. A
	// remainder shorter than one AAC frame waits for the next read.
	while (pending_.size() - used >= frame * 2)
	{
		// The encoder may still hold the last frame's buffer.
		int r = av_frame_make_writable(sound_);
		if (r < 0)
		{
			// What cannot be coded is dropped, its time kept: the sound
			// after it stays with its pictures, and the reading bounded.
			failed("no buffer for it", r);
			size_t frames = (pending_.size() - used) / (frame * 2);
			used += frames * frame * 2;
			framesCoded_ += (int64_t)(frames * frame);
			break;
		}
		float *left = (float *)sound_->data[0], *right = (float *)sound_->data[1];
		for (size_t i = 0; i < frame; ++i)
		{
			// Dividing by 32768 maps -32768..32767 onto -1 up to just under 1.
			left[i] = pending_[used + 2 * i] / 32768.0f;
			right[i] = pending_[used + 2 * i + 1] / 32768.0f;
		}
		used += frame * 2;
		sound_->pts = framesCoded_;
		framesCoded_ += (int64_t)frame;
		r = avcodec_send_frame(audio_, sound_);
		if (r < 0)
		{
			failed("the encoder refused it", r);
			// The frame's time is already counted, so the following frames keep their places on
			// the timeline.
			continue;
		}
		while (avcodec_receive_packet(audio_, packet_) == 0)
			mux.write(packet_, audio_, false);
	}
	// Erased once at the end rather than per frame, so the leftover moves to the front only once.
	pending_.erase(pending_.begin(), pending_.begin() + (ptrdiff_t)used);
}

void FilmSound::readUntil(int64_t due, FilmMuxer &mux, uint64_t *heard, uint64_t *silent)
{
	// Example: 20 ms after the start at 48 kHz, due is 960; if 960 frames were already read,
	// nothing happens.
	int64_t want = due - framesRead_;
	if (want <= 0)
		return;
	size_t at = pending_.size();
	// The new room is zeros, so whatever the device leaves unread stays silence.
	pending_.resize(at + (size_t)want * 2, 0);
	size_t got = 0;
	if (dsp_.isOpen())
	{
		while (got < (size_t)want)
		{
			size_t n = dsp_.read(pending_.data() + at + got * 2, (size_t)want - got, 0);
			if (n == 0)
				break;
			got += n;
		}
		// What we take now is what the page will hear with the picture
		// captured now.
		dsp_.setHeard(0);
	}
	// framesRead_ advances by all that was due, read or not, so the sound keeps to the clock.
	framesRead_ += want;
	*heard += got;
	*silent += (uint64_t)want - got;
	encodePending(mux);
}
