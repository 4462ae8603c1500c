#include "pacer.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

#include "clock.h"
#include "sound_sink.h"

namespace
{
// While the sound leads, a picture goes out once the sound a little past
// its time has been handed to the sink (the card holds about a tenth of a
// second), or once this much is held: a DVD's sound comes up to about
// 0.7 s after its pictures in the stream (the video buffer's delay).
const double soundAhead = 0.2;
const double heldSeconds = 1.5;
}

Pacer::Pacer(Clock &clock, SoundSink *sound, bool paced) : clock_(clock), sound_(sound), paced_(paced)
{
}

Pacer::~Pacer()
{
	dropHeld();
}

bool Pacer::soundClock(double *heard) const
{
	return paced_ && sound_ && sound_->clock(heard);
}

void Pacer::hold(const AVFrame *frame, double seconds, double duration, const Subpicture &subpicture)
{
	Picture p;
	p.frame = av_frame_clone(frame);
	if (!p.frame)
		return;  // out of memory: the picture is lost, the film goes on
	p.seconds = seconds;
	p.duration = duration;
	p.subpicture = subpicture;
	held_.push_back(std::move(p));
}

bool Pacer::ready(bool atBreak, double frameRate) const
{
	if (held_.empty())
		return false;
	if (atBreak || !paced_)
		return true;
	double heard;
	if (soundClock(&heard))
		return held_.size() > (size_t)(heldSeconds * frameRate) || soundUntil_ >= held_.front().seconds + soundAhead;
	return held_.size() >= 2;
}

double Pacer::due()
{
	double now = clock_.now(), heard;
	if (soundClock(&heard))
		return now + (held_.front().seconds - heard);
	if (!started_)
	{
		// The last picture of the stretch before keeps its own time: a
		// seamless join or a motion menu's loop goes on at the pictures'
		// pace, while after a still or a jump the picture comes at once.
		start_ = std::max(now, carry_) - played_;
		started_ = true;
	}
	return start_ + played_;
}

Pacer::Picture Pacer::take(double due, bool *drop)
{
	Picture p = std::move(held_.front());
	held_.pop_front();
	*drop = paced_ && !held_.empty() && clock_.now() > due + tooLate;
	// The wall clock goes on from this picture's time, so that once the
	// sound stops leading the pictures keep their pace from here.
	start_ = due - played_;
	started_ = true;
	played_ += p.duration;
	return p;
}

void Pacer::dropHeld()
{
	for (Picture &p : held_)
		av_frame_free(&p.frame);
	held_.clear();
}

void Pacer::restart()
{
	dropHeld();
	if (started_)
		carry_ = start_ + played_;
	started_ = false;
	played_ = 0;
	soundUntil_ = -1;
}

void Pacer::resumed()
{
	start_ = clock_.now() - played_;
	started_ = true;
}
