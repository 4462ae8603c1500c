#ifndef PLAYER_PLAYBACK_H
#define PLAYER_PLAYBACK_H

#include <atomic>
#include <string>

#include "pacer.h"
#include "resume_points.h"
#include "stream_choice.h"
#include "subpicture.h"

class Clock;
class DiscNavigator;
class KeySource;
class SoundSink;
class TitleDecoder;
class VideoOut;

// Plays a disc as its navigation program says, from the first-play program
// on, into the frame buffer, paced by the pictures' rate, and obeys the
// remote control:
//   in a menu: the arrows move along the disc's button links, OK activates
//   the selected button;
//   elsewhere: OK pauses and resumes, LEFT/RIGHT go to the previous/next
//   chapter, UP/DOWN to the next/previous title;
//   RED calls the disc's menu; GREEN the next audio stream; YELLOW the
//   subtitles: off, each stream, off again (forced ones always show);
//   the digits 1-9, or two typed within a second, go to that chapter; 0
//   steps back 10 s, BLUE forward 1 min;
//   EXIT stops.
// Sound goes to a SoundSink; the Pacer says when each picture goes out (by
// the sound heard, else by `clock`) and which came too late.
// Still frames stay their time (or until a button is activated); a key
// shows the on-screen line for a few seconds; while paused it stays.
// All waiting is done in `keys` (KeySource::readKey), and all time read
// from `clock`: with a test's clock and key source the loop runs the same
// on any machine.
class Playback
{
public:
	Playback(DiscNavigator &disc, VideoOut &pictures, KeySource &keys, SoundSink *sound, Clock &clock);
	~Playback();

	// Plays until EXIT or the end of the disc's program (0), or until the
	// disc cannot go on (1, with error()).
	int run();
	const std::string &error() const { return error_; }

	// Pictures shown and dropped so far (for the bench and the log).
	long shown() const { return shown_; }
	long dropped() const { return dropped_; }
	// The film time of the picture shown last (for the bench and the
	// tests, from another thread).
	double shownSeconds() const { return shownSeconds_; }

	// How long a pressed button shows its "activated" colours before the
	// disc goes on.
	static constexpr int activatedMs = 150;

	// Where the viewer left this disc's film is kept here: offered at the
	// start, remembered at EXIT during a title, forgotten at the end of
	// the disc's program. Set before run().
	ResumePoints *resume = 0;
	// How long the offer to resume stays.
	static constexpr int resumeOfferMs = 6000;

	// Without pacing every picture is shown at once and still frames end
	// at once (the bench). Set before run().
	bool paced = true;

private:
	DiscNavigator &disc_;
	VideoOut &pictures_;
	KeySource &keys_;
	SoundSink *sound_;
	Clock &clock_;
	Pacer pacer_;
	TitleDecoder *decoder_ = 0;
	std::string error_;
	bool paused_ = false, stop_ = false;
	bool discard_ = false;         // the disc went elsewhere: what is still decoded is old
	double lineUntil_ = -1;        // on clock_
	// The offer to go on from where the viewer left the disc, while it
	// stands.
	ResumePoint offer_;
	double offerUntil_ = -1;
	bool offerOpen() const;
	void rememberPlace();
	// Digits typed for a chapter, acted on when a second one comes or
	// once digitWait has passed.
	std::string digits_;
	double digitsUntil_ = -1;
	long shown_ = 0, dropped_ = 0;
	std::atomic<double> shownSeconds_{-1};
	long jumps_ = 0;              // counts the viewer's jumps, so a wait sees one
	int paletteVersion_ = -1;
	StreamChoice streams_;
	Subpicture subpicture_;        // the last one decoded

	int play();
	void handleKey(const std::string &name);
	// A digit while a title plays: 1-9 or two in quick succession choose
	// the chapter, 0 alone steps back.
	void typeDigit(char digit);
	// Acts on the digits typed once their time has passed.
	void digitsDue();
	void goToChapter(int number);
	// How long a readKey may wait before digits are due.
	int keyWaitMs(int ms) const;
	// Waits until `due` (while paused: until resumed) and obeys the keys
	// meanwhile; false when a key changed the course (stop, jump, pause).
	bool waitUntil(double due);
	// Stays on a still frame for its time or until a key moves on.
	void holdStill(int seconds);
	void showHighlight(bool activated = false);
	// Has the decoder decode the streams chosen (streams_).
	void decodeChosenStreams();
	// Hands the picture output the subpicture the viewer is to see now.
	void showSubpicture(double now);
	std::string line();
	void jumped();
	// Shows the pictures the pacer holds as their time comes: those it
	// says are ready (at a break, all), until a key changes the course.
	void showDue(bool atBreak);
	void show(Pacer::Picture &picture);
};

#endif
