#include "deinterlacer.h"

#include <stdint.h>
#include <stdio.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/version.h>
}

Deinterlacer::~Deinterlacer()
{
	reset();
	av_frame_free(&out_);
}

bool Deinterlacer::interlaced(const AVFrame *frame)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
	return (frame->flags & AV_FRAME_FLAG_INTERLACED) != 0;
#else
	return frame->interlaced_frame != 0;
#endif
}

void Deinterlacer::reset()
{
	avfilter_graph_free(&graph_);
	source_ = sink_ = 0;
	format_ = -1;
}

bool Deinterlacer::start(const AVFrame *frame)
{
	reset();
	graph_ = avfilter_graph_alloc();
	if (!graph_)
		return false;
	// One thread, as the decoder: the picture's budget is the pacing's,
	// and a second core belongs to the host and the sound.
	graph_->nb_threads = 1;
	char args[160];
	snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=%d/%d", frame->width,
	         frame->height, frame->format, frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio.num : 1,
	         frame->sample_aspect_ratio.den > 0 ? frame->sample_aspect_ratio.den : 1);
	AVFilterContext *weave = 0;
	// One picture out for each in, field order from each picture, and the
	// progressive ones of a mixed stream left as they are.
	if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args, 0, graph_) < 0 ||
	    avfilter_graph_create_filter(&weave, avfilter_get_by_name("bwdif"), "weave",
	                                 "mode=send_frame:parity=auto:deint=interlaced", 0, graph_) < 0 ||
	    avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", 0, 0, graph_) < 0 ||
	    avfilter_link(source_, 0, weave, 0) < 0 || avfilter_link(weave, 0, sink_, 0) < 0 ||
	    avfilter_graph_config(graph_, 0) < 0)
	{
		static bool told;
		if (!told)
			fprintf(stderr, "vobplay: no deinterlacing filter: interlaced pictures are shown as they are\n");
		told = true;
		reset();
		return false;
	}
	width_ = frame->width;
	height_ = frame->height;
	format_ = frame->format;
	next_ = 0;
	return true;
}

// The next woven picture into out_, if the filter has one.
bool Deinterlacer::take()
{
	if (!out_ && !(out_ = av_frame_alloc()))
		return false;
	av_frame_unref(out_);
	return av_buffersink_get_frame(sink_, out_) >= 0;
}

const AVFrame *Deinterlacer::push(const AVFrame *frame)
{
	// A picture of another shape is another stream: what is held of the
	// old one is dropped with it.
	if (graph_ && (frame->width != width_ || frame->height != height_ || frame->format != format_))
		reset();
	if (!graph_ && (!interlaced(frame) || !start(frame)))
		return frame;
	AVFrame *copy = av_frame_clone(frame);
	if (!copy)
		return frame;
	copy->pts = next_++;
	int sent = av_buffersrc_add_frame(source_, copy);
	av_frame_free(&copy);
	if (sent < 0)
	{
		reset();
		return frame;
	}
	return take() ? out_ : frame;
}

const AVFrame *Deinterlacer::flush()
{
	if (!graph_)
		return 0;
	const AVFrame *last = 0;
	if (av_buffersrc_add_frame(source_, 0) >= 0)
	{
		// Whatever comes out, the newest is the one still to be shown.
		AVFrame *newest = av_frame_alloc();
		while (newest && take())
		{
			av_frame_unref(newest);
			av_frame_move_ref(newest, out_);
		}
		if (newest && newest->buf[0])
		{
			av_frame_unref(out_);
			av_frame_move_ref(out_, newest);
			last = out_;
		}
		av_frame_free(&newest);
	}
	reset();
	return last;
}
