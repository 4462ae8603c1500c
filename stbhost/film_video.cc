/*
 * open sets up libx264 and a swscale converter; each picture is then converted from 0RGB32 to YUV
 * 4:2:0, sent to the encoder, and the encoder's packets are drained. Each packet is held until the
 * next one arrives, whose pts gives the held packet's duration; only then is the held packet
 * written to the muxer and the fragment flags set, which takeFragment reads and clears. An
 * encoding failure is logged only the first time.
 */
#include "film_video.h"

extern "C" {
#include <libavutil/opt.h>
}

#include "edebug.h"
#include "film_errors.h"

FilmVideo::~FilmVideo()
{
	// Each of these frees accepts a null, so an open that failed half way is freed too.
	avcodec_free_context(&video_);
	sws_freeContext(scale_);
	av_frame_free(&picture_);
	av_packet_free(&packet_);
	av_packet_free(&held_);
}

bool FilmVideo::open(const Settings &s, std::string *error)
{
	const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
	if (!h264)
	{
		*error = "FFmpeg lacks the libx264 encoder";
		return false;
	}
	video_ = avcodec_alloc_context3(h264);
	if (!video_)
	{
		*error = "out of memory for the film's pictures";
		return false;
	}
	video_->width = width;
	video_->height = height;
	video_->pix_fmt = AV_PIX_FMT_YUV420P;
	// In 90 kHz ticks, each picture at 25 a second lasts 3600.
	video_->time_base = AVRational{1, 90000};
	video_->framerate = AVRational{25, 1};
	// With the default of one second, this gives a keyframe every 25 pictures.
	video_->gop_size = 25 * s.keyframeSeconds;
	video_->max_b_frames = 0;
	// The VBV cap: 2500 kbps gives 2,500,000 bits a second and a buffer of one second's worth.
	video_->rc_max_rate = s.maxKbps * 1000;
	video_->rc_buffer_size = s.maxKbps * 1000;
	// One thread: a film at 25 pictures a second needs no more, and it
	// adds no threads of its own to the host.
	video_->thread_count = 1;
	video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the SPS and PPS go into the init segment
	av_opt_set(video_->priv_data, "preset", s.preset.c_str(), 0);
	av_opt_set(video_->priv_data, "tune", "zerolatency", 0);
	av_opt_set(video_->priv_data, "profile", "high", 0);
	av_opt_set_double(video_->priv_data, "crf", s.crf, 0);
	// Every keyframe one a page can start at; no scene cut in between.
	av_opt_set(video_->priv_data, "x264-params", "scenecut=0:repeat-headers=0", 0);
	int r = avcodec_open2(video_, h264, nullptr);
	if (r < 0)
	{
		*error = "cannot open libx264: " + averror(r);
		return false;
	}
	// Both sides have the same size; only the pixel format changes.
	scale_ = sws_getContext(width, height, AV_PIX_FMT_0RGB32, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
	                        nullptr, nullptr);
	picture_ = av_frame_alloc();
	packet_ = av_packet_alloc();
	if (!scale_ || !picture_ || !packet_)
	{
		*error = "out of memory for the film's pictures";
		return false;
	}
	// The format and size must be set before av_frame_get_buffer allocates the planes.
	picture_->format = AV_PIX_FMT_YUV420P;
	picture_->width = width;
	picture_->height = height;
	if (av_frame_get_buffer(picture_, 0) < 0)
	{
		*error = "out of memory for the film's pictures";
		return false;
	}
	return true;
}

void FilmVideo::failed(const char *step, int code)
{
	// failureTold_ is never cleared, so only the first failure, of whichever step, reaches the
	// log.
	if (failureTold_)
		return;
	failureTold_ = true;
	eDebug("[web] the film's picture could not be encoded (%s: %s): the page's film stands still on its last "
	       "picture until one can (told once)", step, averror(code).c_str());
}

void FilmVideo::encode(const uint32_t *pixels, int64_t pts, FilmMuxer &mux)
{
	// The encoder may still hold the last picture's buffer.
	int r = av_frame_make_writable(picture_);
	if (r < 0)
	{
		failed("no buffer for it", r);
		return;
	}
	const uint8_t *src[1] = {(const uint8_t *)pixels};
	// One row of 720 four-byte pixels is 2880 bytes.
	int stride[1] = {width * 4};
	sws_scale(scale_, src, stride, 0, height, picture_->data, picture_->linesize);
	picture_->pts = pts;
	r = avcodec_send_frame(video_, picture_);
	if (r < 0)
	{
		failed("the encoder refused it", r);
		return;
	}
	drain(mux);
}

void FilmVideo::drain(FilmMuxer &mux)
{
	// Each packet received completes the one held: a held pts of 0 and a new pts of 3600 give a
	// duration of 3600. The first packet only gets the holding packet allocated. The newest packet
	// always stays held until the next picture, so the muxer runs one picture behind the encoder.
	while (avcodec_receive_packet(video_, packet_) == 0)
	{
		if (held_)
		{
			held_->duration = packet_->pts - held_->pts;
			keyframe_ = held_->flags & AV_PKT_FLAG_KEY;
			mux.write(held_, video_, true);
			fragmentDone_ = true;
		}
		else
			held_ = av_packet_alloc();
		if (!held_)
			return;
		// The move leaves packet_ blank for the next receive.
		av_packet_move_ref(held_, packet_);
	}
}

bool FilmVideo::takeFragment(bool *keyframe)
{
	bool done = fragmentDone_;
	*keyframe = keyframe_;
	// Clearing both flags on reading reports each fragment once.
	fragmentDone_ = keyframe_ = false;
	return done;
}
