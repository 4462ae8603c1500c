/*
 * Sends decoded FFmpeg sound to ALSA's default playback device, opened non-blocking. play opens
 * the device on the first frame and reopens it whenever the sample format, rate or channel count
 * changes, picking interleaved or non-interleaved writes to match a packed or planar format. A
 * failed open is remembered in failed_, so later frames of the same format and rate are passed
 * over without trying again. flush drops what is queued and prepares the device for the next
 * write; available only opens and closes the device as a probe.
 */
#include "sound_output.h"

#include <alsa/asoundlib.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace
{
// ALSA's messages about a missing card would only fill the log.
void quiet(const char *, int, const char *, int, const char *, ...)
{
}

snd_pcm_t *openDefault()
{
	// Set before each open so that a failing open writes nothing to the log.
	snd_lib_error_set_handler(quiet);
	snd_pcm_t *pcm = 0;
	if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
		return 0;
	return pcm;
}

snd_pcm_format_t alsaFormat(int format)
{
	// Planar and packed forms map alike, e.g. FLTP gives FLT and so SND_PCM_FORMAT_FLOAT; reopen
	// expresses the layout through the access mode instead.
	switch (av_get_packed_sample_fmt((AVSampleFormat)format))
	{
	case AV_SAMPLE_FMT_S16: return SND_PCM_FORMAT_S16;
	case AV_SAMPLE_FMT_S32: return SND_PCM_FORMAT_S32;
	case AV_SAMPLE_FMT_FLT: return SND_PCM_FORMAT_FLOAT;
	case AV_SAMPLE_FMT_DBL: return SND_PCM_FORMAT_FLOAT64;
	case AV_SAMPLE_FMT_U8: return SND_PCM_FORMAT_U8;
	// Any other format gives UNKNOWN, which reopen counts as a failure without opening the device.
	default: return SND_PCM_FORMAT_UNKNOWN;
	}
}
}

SoundOutput::~SoundOutput()
{
	if (pcm_)
		snd_pcm_close(static_cast<snd_pcm_t *>(pcm_));
}

bool SoundOutput::available()
{
	snd_pcm_t *pcm = openDefault();
	if (pcm)
		snd_pcm_close(pcm);
	return pcm != 0;
}

bool SoundOutput::reopen(const AVFrame *frame)
{
	if (pcm_)
		snd_pcm_close(static_cast<snd_pcm_t *>(pcm_));
	// Recorded before the attempt so that play compares later frames with them even when opening
	// fails.
	pcm_ = 0;
	rate_ = frame->sample_rate;
	channels_ = frame->ch_layout.nb_channels;
	format_ = frame->format;
	snd_pcm_format_t fmt = alsaFormat(frame->format);
	snd_pcm_t *pcm = fmt == SND_PCM_FORMAT_UNKNOWN ? 0 : openDefault();
	bool planar = av_sample_fmt_is_planar((AVSampleFormat)frame->format);
	// Half a second of room: enough to ride over a slow picture.
	if (!pcm || snd_pcm_set_params(pcm, fmt, planar ? SND_PCM_ACCESS_RW_NONINTERLEAVED : SND_PCM_ACCESS_RW_INTERLEAVED,
	                               (unsigned)channels_, (unsigned)rate_, 1, 500000) < 0)
	{
		if (pcm)
			snd_pcm_close(pcm);
		failed_ = true;
		return false;
	}
	pcm_ = pcm;
	return true;
}

void SoundOutput::play(const AVFrame *frame, double)
{
	if (failed_ && frame->format == format_ && frame->sample_rate == rate_)
		return;
	if (!pcm_ || frame->format != format_ || frame->sample_rate != rate_ || frame->ch_layout.nb_channels != channels_)
	{
		failed_ = false;
		if (!reopen(frame))
			return;
	}
	snd_pcm_t *pcm = static_cast<snd_pcm_t *>(pcm_);
	snd_pcm_sframes_t n;
	// Both writes count frames (samples per channel); on a non-blocking device a full buffer
	// returns an error and the frame is dropped unplayed.
	if (av_sample_fmt_is_planar((AVSampleFormat)frame->format))
		n = snd_pcm_writen(pcm, (void **)frame->extended_data, (snd_pcm_uframes_t)frame->nb_samples);
	else
		n = snd_pcm_writei(pcm, frame->data[0], (snd_pcm_uframes_t)frame->nb_samples);
	if (n == -EPIPE || n == -ESTRPIPE)
		snd_pcm_prepare(pcm);  // an underrun: start again with the next piece
}

void SoundOutput::flush()
{
	if (pcm_)
	{
		// drop discards queued samples and leaves the device stopped; prepare makes it accept
		// writes again.
		snd_pcm_drop(static_cast<snd_pcm_t *>(pcm_));
		snd_pcm_prepare(static_cast<snd_pcm_t *>(pcm_));
	}
}
