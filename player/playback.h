#ifndef PLAYER_PLAYBACK_H
#define PLAYER_PLAYBACK_H

#include <chrono>
#include <string>

class DvdTitle;
class PictureOutput;
class RemoteControlPipe;
class SoundOutput;
class TitleDecoder;

// Plays a disc's titles into the frame buffer, paced by the title's frame
// rate, and obeys the remote control:
//   EXIT stops, OK pauses and resumes, LEFT/RIGHT go to the previous/next
//   chapter, UP/DOWN go to the next/previous title.
// A key shows the on-screen line (title, chapter, time) for a few seconds;
// while paused it stays. Pictures that come too late are dropped, so the
// film never lags behind its clock.
class Playback
{
public:
	Playback(DvdTitle &disc, PictureOutput &pictures, RemoteControlPipe &keys, SoundOutput *sound);
	~Playback();

	// Plays title `number` from its start; returns 0 after EXIT or at the
	// end of the title, 1 with error() when it cannot go on.
	int run(int number);
	const std::string &error() const { return error_; }

	// Pictures shown and dropped so far (for the bench and the log).
	long shown() const { return shown_; }
	long dropped() const { return dropped_; }

	// Without pacing every picture is shown at once (the bench).
	bool paced = true;

private:
	using Clock = std::chrono::steady_clock;
	DvdTitle &disc_;
	PictureOutput &pictures_;
	RemoteControlPipe &keys_;
	SoundOutput *sound_;
	TitleDecoder *decoder_ = 0;
	std::string error_;
	bool paused_ = false, stop_ = false;
	Clock::time_point start_;     // when picture 0 since the last jump was due
	long frames_ = 0;             // pictures since the last jump
	double baseSeconds_ = 0;      // the title time of the last jump
	Clock::time_point lineUntil_;
	long shown_ = 0, dropped_ = 0;
	long jumps_ = 0;              // counts jumps, so a wait sees one

	bool jumpTo(int title, int chapter);
	void handleKey(const std::string &key);
	// Waits until `due` (while paused: until resumed) and obeys the keys
	// meanwhile; false when a key changed the course (stop, jump, pause).
	bool waitUntil(Clock::time_point due);
	std::string line();
	void resetClock();
};

#endif
