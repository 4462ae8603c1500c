#ifndef PLAYER_PACER_H
#define PLAYER_PACER_H

#include <deque>

#include "subpicture.h"

class Clock;
class SoundSink;
struct AVFrame;

// When each decoded picture goes on the screen, and which ones came too
// late to be shown. Pictures are held here as they are decoded, each with
// the subpicture current at its moment, until their time on one of two
// clocks:
// - while the sound sink keeps a clock, the film time being heard. A
//   disc's sound comes up to 0.7 s behind its pictures in the stream, so a
//   picture goes out once the sound a little past its time has been handed
//   to the sink, or once 1.5 s of pictures are held;
// - else the wall clock, which starts at a stretch's first picture (or
//   when the last picture of the stretch before has had its time) and
//   gives every picture its own duration (NTSC film's repeated fields
//   make every other one stay half a frame longer). The next picture is
//   decoded before the one held goes out.
// A picture whose time passed by more than `tooLate` is dropped, so the
// film never lags behind its clock; but only when a later one is held to
// take its place: the last picture before a break (a menu's still frame,
// the end of a title) is always shown, however busy the machine.
class Pacer
{
public:
	struct Picture
	{
		AVFrame *frame = 0;  // the caller's to free, once taken
		double seconds = 0, duration = 0;
		Subpicture subpicture;
	};
	static constexpr double tooLate = 0.08;

	// `paced` false: every picture goes out at once (the bench).
	Pacer(Clock &clock, SoundSink *sound, bool paced = true);
	~Pacer();
	Pacer(const Pacer &) = delete;
	Pacer &operator=(const Pacer &) = delete;
	void setPaced(bool paced) { paced_ = paced; }

	// Holds a decoded picture (a reference of its own to `frame`), its time
	// on the film's clock and how long it stays.
	void hold(const AVFrame *frame, double seconds, double duration, const Subpicture &subpicture);
	// The sound handed to the sink reaches `seconds` on the film's clock.
	void soundHandedUntil(double seconds) { soundUntil_ = seconds; }

	// Whether the oldest held picture is to go out next. At a break
	// (`atBreak`) every held picture is; else as the clock in use says.
	// `frameRate` is the stream's pictures a second.
	bool ready(bool atBreak, double frameRate) const;
	// When the oldest held picture is due, on the clock.
	double due();
	// Takes the oldest held picture out at its time `due`; `drop` tells
	// whether it is to be dropped rather than shown.
	Picture take(double due, bool *drop);

	bool empty() const { return held_.empty(); }
	// Drops what is held (the viewer jumped: it is from before).
	void dropHeld();
	// A new stretch of the disc: the wall clock starts again at its first
	// picture, and no sound has been handed yet.
	void restart();
	// The viewer resumed after a pause: the wall clock goes on from the
	// picture shown last.
	void resumed();

private:
	Clock &clock_;
	SoundSink *sound_;
	bool paced_;
	std::deque<Picture> held_;
	bool started_ = false;    // the wall clock runs for this stretch
	double start_ = 0;        // when picture 0 of the stretch was due
	double played_ = 0;       // seconds of pictures taken since (their own durations)
	double carry_ = 0;        // when the last picture of the stretch before ran out
	double soundUntil_ = -1;  // the film time up to which sound was handed to the sink
	bool soundClock(double *heard) const;
};

#endif
