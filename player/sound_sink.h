#ifndef PLAYER_SOUND_SINK_H
#define PLAYER_SOUND_SINK_H

struct AVFrame;

// Where the player's decoded sound goes. The playback loop hands every
// decoded piece of the chosen audio stream to one sink, with its time on
// the film's clock (the same clock as the pictures' times), and paces the
// pictures by the sink's clock while the sink has one.
class SoundSink
{
public:
	virtual ~SoundSink() = default;

	// Takes a decoded piece (any sample format, rate and layout FFmpeg
	// decodes to) whose first sample is due at `seconds` on the film's
	// clock. Never blocks for long: what cannot be taken is dropped.
	virtual void play(const AVFrame *frame, double seconds) = 0;

	// The film time being heard now. False while no sound is heard (no
	// device, nothing queued, paused): the pictures then go by the wall
	// clock.
	virtual bool clock(double *seconds) const = 0;

	// Holds or resumes what is queued (the viewer's pause).
	virtual void pause(bool paused) = 0;

	// Drops what is queued (a jump, a menu, the end).
	virtual void flush() = 0;
};

#endif
