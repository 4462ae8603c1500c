#ifndef PLAYER_PLAYBACK_H
#define PLAYER_PLAYBACK_H

#include <atomic>
#include <chrono>
#include <deque>
#include <string>

#include "resume_points.h"
#include "subpicture.h"

class DiscNavigator;
class PictureOutput;
class RemoteControlPipe;
class SoundSink;
class TitleDecoder;
struct AVFrame;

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
// Sound goes to a SoundSink; while the sink keeps a clock the pictures
// follow it, else the wall clock. A disc's sound comes later in the
// stream than the pictures it goes with, so while the pictures follow the
// sound the player decodes up to 1.5 s of pictures ahead and holds them
// until the sound of their time has been written.
// Still frames stay their time (or until a button is activated); a key
// shows the on-screen line for a few seconds; while paused it stays.
// Pictures that come too late are dropped, so the film never lags behind
// its clock.
class Playback
{
public:
	Playback(DiscNavigator &disc, PictureOutput &pictures, RemoteControlPipe &keys, SoundSink *sound);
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
	// at once (the bench).
	bool paced = true;

private:
	using Clock = std::chrono::steady_clock;
	DiscNavigator &disc_;
	PictureOutput &pictures_;
	RemoteControlPipe &keys_;
	SoundSink *sound_;
	TitleDecoder *decoder_ = 0;
	std::string error_;
	bool paused_ = false, stop_ = false;
	bool discard_ = false;         // the disc went elsewhere: what is still decoded is old
	Clock::time_point start_;     // when picture 0 since the last break was due
	double played_ = 0;           // seconds of pictures since the last break (their own durations)
	Clock::time_point lineUntil_;
	// The offer to go on from where the viewer left the disc, while it
	// stands.
	ResumePoint offer_;
	Clock::time_point offerUntil_;
	bool offerOpen() const { return !offer_.disc.empty() && Clock::now() < offerUntil_; }
	void rememberPlace();
	// Digits typed for a chapter, acted on when a second one comes or
	// once digitWait has passed.
	std::string digits_;
	Clock::time_point digitsUntil_;
	long shown_ = 0, dropped_ = 0;
	std::atomic<double> shownSeconds_{-1};
	long jumps_ = 0;              // counts the viewer's jumps, so a wait sees one
	int paletteVersion_ = -1;
	int audio_ = -1;               // the audio stream heard (-1: the first met)
	bool audioChosen_ = false;     // by the viewer, not the disc
	int subtitle_ = -1;            // the subtitles shown (-1: off, forced ones only)
	bool subtitleChosen_ = false;  // by the viewer (YELLOW), not the disc
	int streamVersion_ = -1;       // the disc's stream changes followed so far
	Subpicture subpicture_;        // the last one decoded
	// Pictures decoded ahead while the sound clock leads, each with the
	// subpicture that was current when it was decoded.
	struct Held
	{
		AVFrame *frame;
		double seconds, duration;
		Subpicture subpicture;
	};
	std::deque<Held> held_;
	double soundUntil_ = -1;       // the film time up to which sound was handed to the sink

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
	bool waitUntil(Clock::time_point due);
	// Stays on a still frame for its time or until a key moves on.
	void holdStill(int seconds);
	void showHighlight(bool activated = false);
	// Follows the disc's own audio and subtitle choice (with the viewer's
	// language) unless the viewer made one.
	void followDiscStreams();
	// Chooses the streams for a new stretch of the disc.
	void chooseStreams();
	// GREEN and YELLOW.
	void nextAudio();
	void nextSubtitles();
	// Hands the picture output the subpicture the viewer is to see now.
	void showSubpicture(double now);
	std::string line();
	void resetClock();
	void jumped();
	// Shows held pictures, each when its time is heard: those whose sound
	// has been handed over (or all), until a key changes the course.
	void showHeld(bool all);
	void showOldestHeld();
	void dropHeld();
};

#endif
