#include "playback.h"

#include <stdio.h>

#include <algorithm>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "disc_navigator.h"
#include "picture_output.h"
#include "player_keys.h"
#include "remote_control_pipe.h"
#include "sound_sink.h"
#include "title_decoder.h"

namespace
{
// How long the on-screen line stays after a key.
const auto lineShown = std::chrono::seconds(3);
// A picture later than this is dropped rather than shown.
const auto tooLate = std::chrono::milliseconds(80);
// While the sound leads, a picture is shown once the sound a little past
// its time has been handed to the sink (the card holds about a tenth of a
// second), or once this much is held: a DVD's sound comes up to about
// 0.7 s after its pictures in the stream (the video buffer's delay).
const double soundAhead = 0.2;
const double heldSeconds = 1.5;
// How long after a digit a second one makes a two-digit chapter.
const auto digitWait = std::chrono::milliseconds(1000);
// The steps in time: 0 back, BLUE forward.
const double stepBack = -10, stepForward = 60;
// A still frame of this length stays until a button is activated.
const int endlessStill = 255;

std::string clockText(double seconds)
{
	int s = seconds < 0 ? 0 : (int)seconds;
	char buf[32];
	snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
	return buf;
}
}

Playback::Playback(DiscNavigator &disc, PictureOutput &pictures, RemoteControlPipe &keys, SoundSink *sound)
	: disc_(disc), pictures_(pictures), keys_(keys), sound_(sound)
{
}

Playback::~Playback()
{
	dropHeld();
	delete decoder_;
}

void Playback::dropHeld()
{
	for (Held &h : held_)
		av_frame_free(&h.frame);
	held_.clear();
}

void Playback::showOldestHeld()
{
	Held &h = held_.front();
	auto due = Clock::now();
	double heard;
	if (sound_ && sound_->clock(&heard))
		due += std::chrono::microseconds((long)((h.seconds - heard) * 1e6));
	if (!waitUntil(due))
		return;  // stopped, paused or jumped (which dropped what was held)
	played_ += h.duration;
	if (Clock::now() > due + tooLate)
		++dropped_;
	else
	{
		// The subpicture of the held picture's moment, not the newest one.
		std::swap(subpicture_, h.subpicture);
		showHighlight();
		showSubpicture(h.seconds);
		shownSeconds_ = h.seconds;  // before the picture lands, for whoever watches it land
		pictures_.show(h.frame, false, line());
		std::swap(subpicture_, h.subpicture);
		++shown_;
	}
	av_frame_free(&h.frame);
	held_.pop_front();
}

void Playback::showHeld(bool all)
{
	while (!held_.empty() && !stop_ && !discard_)
	{
		if (!all && held_.size() <= (size_t)(heldSeconds * decoder_->frameRate()) &&
		    soundUntil_ < held_.front().seconds + soundAhead)
			break;
		if (paused_)
			waitUntil(Clock::now());  // until a key resumes, jumps or stops
		else
			showOldestHeld();
	}
}

void Playback::resetClock()
{
	start_ = Clock::now();
	played_ = 0;
	soundUntil_ = -1;
}

void Playback::jumped()
{
	++jumps_;
	discard_ = true;
	paused_ = false;
	dropHeld();
	soundUntil_ = -1;
	if (sound_)
		sound_->flush();
}

std::string Playback::line()
{
	if (offerOpen())
		return "OK: go on from Title " + std::to_string(offer_.title) + "  Ch " + std::to_string(offer_.chapter) + "  " +
			clockText(offer_.seconds);
	if (!paused_ && Clock::now() >= lineUntil_)
		return std::string();
	std::string text;
	if (disc_.inMenu())
		text = "Menu";
	else
	{
		// Short enough for one line across a TV's safe area.
		text = "Title " + std::to_string(disc_.title()) + "/" + std::to_string(disc_.titleCount()) + "  Ch " +
			std::to_string(disc_.chapter()) + "/" + std::to_string(disc_.chapterCount()) + "  " +
			clockText(disc_.seconds()) + "/" + clockText(disc_.titleSeconds());
		// What the disc declares; what is decoded where it does not say.
		int audio = audio_ >= 0 ? audio_ : 0;
		std::string format = disc_.audioFormat(audio);
		if (format.empty() && decoder_)
			format = decoder_->audioFormat();
		std::string language = disc_.audioLanguage(audio);
		if (language.empty())
			language = "Audio " + std::to_string(audio + 1);
		text += "  " + language + (format.empty() ? "" : " ") + format;
		if (!disc_.subtitleStreams().empty())
		{
			std::string language = subtitle_ >= 0 ? disc_.subtitleLanguage(subtitle_) : "off";
			text += "  Sub " + (language.empty() ? std::to_string(subtitle_ + 1) : language);
		}
		int angle, angles;
		disc_.angles(&angle, &angles);
		if (angles > 1)
			text += "  Angle " + std::to_string(angle) + "/" + std::to_string(angles);
	}
	return paused_ ? text + "  Paused" : text;
}

void Playback::showHighlight(bool activated)
{
	int x0, y0, x1, y1;
	uint32_t colours[4];
	if (disc_.highlight(&x0, &y0, &x1, &y1, colours, activated))
		pictures_.setHighlight(true, x0, y0, x1, y1, colours);
	else
		pictures_.setHighlight(false);
}

void Playback::chooseStreams()
{
	std::vector<int> audio = disc_.audioStreams();
	if (!audioChosen_ || std::find(audio.begin(), audio.end(), audio_) == audio.end())
	{
		audio_ = disc_.viewersAudioStream();
		audioChosen_ = false;
	}
	decoder_->setAudioStream(audio_);
	std::vector<int> subtitles = disc_.subtitleStreams();
	if (subtitle_ >= 0 && std::find(subtitles.begin(), subtitles.end(), subtitle_) == subtitles.end())
	{
		subtitle_ = -1;
		subtitleChosen_ = false;
	}
	subpicture_ = Subpicture();
	followDiscStreams();
}

void Playback::followDiscStreams()
{
	streamVersion_ = disc_.streamVersion();
	if (!audioChosen_)
	{
		int audio = disc_.viewersAudioStream();
		if (audio >= 0 && audio != audio_)
		{
			audio_ = audio;
			decoder_->setAudioStream(audio_);
		}
	}
	int active = disc_.activeSubpictureStream();
	if (!subtitleChosen_)
		subtitle_ = disc_.viewersSubtitleStream();
	// With subtitles off the disc's own stream is still decoded: its
	// forced subtitles (and a menu's buttons) always show.
	int stream = subtitle_ >= 0 ? subtitle_ : active >= 0 ? active : 0;
	if (stream != decoder_->subpictureStream())
	{
		decoder_->setSubpictureStream(stream);
		subpicture_ = Subpicture();
	}
}

void Playback::nextAudio()
{
	std::vector<int> audio = disc_.audioStreams();
	if (audio.size() < 2)
		return;
	auto at = std::find(audio.begin(), audio.end(), audio_);
	audio_ = at == audio.end() || at + 1 == audio.end() ? audio.front() : *(at + 1);
	audioChosen_ = true;
	decoder_->setAudioStream(audio_);
	if (sound_)
		sound_->flush();
}

void Playback::nextSubtitles()
{
	std::vector<int> subtitles = disc_.subtitleStreams();
	if (subtitles.empty())
		return;
	auto at = std::find(subtitles.begin(), subtitles.end(), subtitle_);
	subtitle_ = at == subtitles.end() ? subtitles.front() : at + 1 == subtitles.end() ? -1 : *(at + 1);
	subtitleChosen_ = true;
	int active = disc_.activeSubpictureStream();
	int stream = subtitle_ >= 0 ? subtitle_ : active >= 0 ? active : 0;
	if (stream != decoder_->subpictureStream())
	{
		decoder_->setSubpictureStream(stream);
		subpicture_ = Subpicture();
	}
	showSubpicture(-1);
}

void Playback::showSubpicture(double now)
{
	if (now >= 0 && subpicture_.end >= 0 && now >= subpicture_.end)
		subpicture_ = Subpicture();
	bool visible = disc_.inMenu() || subpicture_.forced || subtitle_ >= 0;
	pictures_.setSubpicture(visible ? subpicture_ : Subpicture());
}

void Playback::handleKey(const std::string &name)
{
	lineUntil_ = Clock::now() + lineShown;
	const int key = remoteKeyFromName(name);
	const PlayerAction action = playerActionOf(key);
	bool arrow = key == remoteUp || key == remoteDown || key == remoteLeft || key == remoteRight;
	if (offerOpen() && action != playerStop)
	{
		// One key answers the offer to resume: OK takes it, any other
		// declines it and does what it does.
		ResumePoint p = offer_;
		offer_ = ResumePoint();
		if (key == remoteOk)
		{
			if (disc_.playFrom(p.title, p.chapter, p.seconds))
			{
				jumped();
				audio_ = p.audio;
				audioChosen_ = p.audio >= 0;
				subtitle_ = p.subtitle;
				subtitleChosen_ = true;
			}
			pictures_.redraw(line());
			return;
		}
	}
	offer_ = ResumePoint();
	if (action == playerStop)
		stop_ = true;
	else if (disc_.hasButtons() && (arrow || key == remoteOk))
	{
		// The disc's buttons win over the keys' meaning outside a menu.
		if (key == remoteOk)
		{
			// The pressed button in its "activated" colours, a moment.
			showHighlight(true);
			pictures_.redraw(line());
			if (paced)
				std::this_thread::sleep_for(std::chrono::milliseconds(activatedMs));
			disc_.activate();
			jumped();
		}
		else if (disc_.moveSelection((RemoteKey)key))
			jumped();  // an auto-action button: the disc goes on at once
		showHighlight();
	}
	else switch (action)
	{
	case playerPause:
		paused_ = !paused_;
		if (sound_)
			sound_->pause(paused_);
		if (!paused_)  // the clock goes on from the picture shown
			start_ = Clock::now() - std::chrono::microseconds((long)(played_ * 1e6));
		break;
	case playerChapterBack:
		if (disc_.previousChapter())
			jumped();
		break;
	case playerChapterOn:
		if (disc_.nextChapter())
			jumped();
		break;
	case playerTitleOn:
	case playerTitleBack:
		if (!disc_.inMenu() && disc_.title() > 0 &&
		    disc_.playTitle(disc_.title() + (action == playerTitleOn ? 1 : -1)))
			jumped();
		break;
	case playerMenu:
		if (disc_.callMenu())
			jumped();
		break;
	case playerDigit:
		if (!disc_.inMenu())
			typeDigit(remoteKeyName(key)[0]);
		break;
	case playerSeekOn:
		if (disc_.seekBy(stepForward))
			jumped();
		break;
	case playerAudio:
		nextAudio();
		break;
	case playerSubtitles:
		nextSubtitles();
		break;
	case playerAngle:
		disc_.nextAngle();  // libdvdnav goes over at the angle block's next unit
		break;
	default:
		break;
	}
	pictures_.redraw(line());
}

void Playback::typeDigit(char digit)
{
	if (digits_.empty() && digit == '0')
	{
		if (disc_.seekBy(stepBack))
			jumped();
		return;
	}
	digits_ += digit;
	digitsUntil_ = Clock::now() + digitWait;
	// At once when no second digit can make a chapter of this title.
	if (digits_.size() >= 2 || (digits_[0] - '0') * 10 > disc_.chapterCount())
		digitsDue();
}

void Playback::digitsDue()
{
	if (digits_.empty() || (digits_.size() < 2 && Clock::now() < digitsUntil_ &&
	                        (digits_[0] - '0') * 10 <= disc_.chapterCount()))
		return;
	int number = std::stoi(digits_);
	digits_.clear();
	goToChapter(number);
}

void Playback::goToChapter(int number)
{
	if (disc_.playChapter(number))
		jumped();
	lineUntil_ = Clock::now() + lineShown;
}

int Playback::keyWaitMs(int ms) const
{
	if (digits_.empty())
		return ms;
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(digitsUntil_ - Clock::now()).count() + 1;
	return (int)std::max<long long>(0, std::min<long long>(ms, left));
}

bool Playback::waitUntil(Clock::time_point due)
{
	for (;;)
	{
		auto now = Clock::now();
		if (now >= due && !paused_)
			return true;
		int ms = paused_ ? 1000 : (int)std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
		long jumps = jumps_;
		bool wasPaused = paused_;
		std::string key = keys_.readKey(keyWaitMs(ms));
		if (key.empty())
		{
			digitsDue();
			if (stop_ || jumps_ != jumps)
				return false;
			continue;
		}
		handleKey(key);
		if (stop_ || jumps_ != jumps || paused_ != wasPaused)
			return false;
	}
}

void Playback::holdStill(int seconds)
{
	auto due = Clock::now() + std::chrono::seconds(seconds);
	long jumps = jumps_;
	showHighlight();
	pictures_.redraw(line());
	bool lineShowing = !line().empty();
	while (paced && !stop_ && jumps == jumps_)
	{
		auto now = Clock::now();
		if (seconds != endlessStill && now >= due && !paused_)
			break;
		auto until = seconds == endlessStill || paused_ ? now + std::chrono::seconds(1) : std::min(due, now + std::chrono::seconds(1));
		std::string key = keys_.readKey(keyWaitMs((int)std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1));
		if (!key.empty())
			handleKey(key);
		else
		{
			digitsDue();
			if (lineShowing && line().empty())
				pictures_.redraw(line());  // the line's time is over
		}
		lineShowing = !line().empty();
	}
	if (!stop_ && jumps == jumps_)
		disc_.skipStill();
	else
		disc_.resume();
}

void Playback::rememberPlace()
{
	if (!resume || disc_.discId().empty())
		return;
	if (disc_.inMenu() || disc_.title() <= 0 || disc_.chapter() <= 0)
		return;  // EXIT in a menu keeps what was kept
	ResumePoint p;
	p.disc = disc_.discId();
	p.title = disc_.title();
	p.chapter = disc_.chapter();
	p.seconds = disc_.seconds();
	p.audio = audioChosen_ ? audio_ : -1;
	p.subtitle = subtitle_;
	resume->remember(p);
}

int Playback::run()
{
	if (resume && !disc_.discId().empty() && resume->find(disc_.discId(), &offer_))
	{
		offerUntil_ = Clock::now() + std::chrono::milliseconds(resumeOfferMs);
		lineUntil_ = offerUntil_;
	}
	const int status = play();
	if (status == 0 && stop_)
		rememberPlace();
	else if (status == 0 && resume && !disc_.discId().empty())
		resume->forget(disc_.discId());  // seen to the end
	dropHeld();
	// Nothing of the film is heard after it has ended.
	if (sound_)
		sound_->flush();
	return status;
}

int Playback::play()
{
	decoder_ = new TitleDecoder(disc_, sound_ != 0);
	if (!decoder_->open(&error_))
		return 1;
	chooseStreams();
	resetClock();
	while (!stop_)
	{
		if (paused_)
		{
			waitUntil(Clock::now());  // until a key resumes, jumps or stops
			continue;
		}
		if (disc_.streamVersion() != streamVersion_)
			followDiscStreams();
		if (disc_.paletteVersion() != paletteVersion_)
		{
			paletteVersion_ = disc_.paletteVersion();
			decoder_->setPalette(disc_.palette());
		}
		TitleDecoder::Result r = decoder_->next();
		if (r == TitleDecoder::Failed)
		{
			error_ = disc_.stop() == DiscNavigator::Failed ? disc_.error() : decoder_->error();
			return 1;
		}
		if (r == TitleDecoder::End)
		{
			// A break in the disc's program; everything decoded is shown.
			showHeld(true);
			if (stop_)
				break;
			switch (disc_.stop())
			{
			case DiscNavigator::Failed:
				error_ = disc_.error();
				return 1;
			case DiscNavigator::End:
				return 0;
			case DiscNavigator::Still:
				if (discard_)
					disc_.resume();
				else
					holdStill(disc_.stillSeconds());
				break;
			case DiscNavigator::Wait:
				disc_.skipWait();
				break;
			default:
				disc_.resume();
				pictures_.setSubpicture(Subpicture());
				pictures_.setHighlight(false);
				break;
			}
			if (stop_)
				break;
			discard_ = false;
			if (!decoder_->open(&error_))
				return 1;
			chooseStreams();
			resetClock();
			continue;
		}
		if (discard_)
			continue;
		if (r == TitleDecoder::Sound)
		{
			if (sound_)
				sound_->play(decoder_->frame(), decoder_->frameSeconds());
			if (decoder_->frame()->sample_rate > 0)
				soundUntil_ = decoder_->frameSeconds() + (double)decoder_->frame()->nb_samples / decoder_->frame()->sample_rate;
			continue;
		}
		if (r == TitleDecoder::Subtitle)
		{
			subpicture_ = decoder_->subpicture();
			continue;
		}
		double heard;
		const bool bySound = paced && sound_ && sound_->clock(&heard);
		if (bySound || !held_.empty())
		{
			// The sound leads: hold this picture and show the oldest held
			// one when its time is heard. Once it no longer leads, what is
			// held goes out at once and the wall clock goes on from there.
			AVFrame *copy = av_frame_clone(decoder_->frame());
			if (copy)
				held_.push_back(Held{copy, decoder_->frameSeconds(), decoder_->frameDuration(), subpicture_});
			showHeld(!bySound);
			if (!bySound)
				start_ = Clock::now() - std::chrono::microseconds((long)(played_ * 1e6));
			continue;
		}
		// Each picture stays its own time: NTSC film's repeated fields make
		// every other one stay half a frame longer.
		auto due = start_ + std::chrono::microseconds((long)(played_ * 1e6));
		if (paced && !waitUntil(due))
			continue;  // stopped, paused or jumped: this picture is from before
		if (!paced)
		{
			std::string key = keys_.readKey(0);
			if (!key.empty())
				handleKey(key);
			digitsDue();
		}
		played_ += decoder_->frameDuration();
		if (paced && Clock::now() > due + tooLate)
			++dropped_;
		else
		{
			showHighlight();
			showSubpicture(decoder_->frameSeconds());
			shownSeconds_ = decoder_->frameSeconds();
			pictures_.show(decoder_->frame(), false, line());
			++shown_;
		}
	}
	return 0;
}
