#include "playback.h"

#include <stdio.h>

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

#include "clock.h"
#include "disc_navigator.h"
#include "key_source.h"
#include "player_keys.h"
#include "sound_sink.h"
#include "title_decoder.h"
#include "video_out.h"

namespace
{
// How long the on-screen line stays after a key, in seconds.
const double lineShown = 3;
// How long after a digit a second one makes a two-digit chapter.
const double digitWait = 1;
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

Playback::Playback(DiscNavigator &disc, VideoOut &pictures, KeySource &keys, SoundSink *sound, Clock &clock)
	: disc_(disc), pictures_(pictures), keys_(keys), sound_(sound), clock_(clock), pacer_(clock, sound)
{
}

Playback::~Playback()
{
	delete decoder_;
}

bool Playback::offerOpen() const
{
	return !offer_.disc.empty() && clock_.now() < offerUntil_;
}

void Playback::show(Pacer::Picture &p)
{
	// The subpicture of the picture's own moment, not the newest one.
	std::swap(subpicture_, p.subpicture);
	showHighlight();
	showSubpicture(p.seconds);
	shownSeconds_ = p.seconds;  // before the picture lands, for whoever watches it land
	pictures_.show(p.frame, false, line());
	std::swap(subpicture_, p.subpicture);
	++shown_;
}

void Playback::showDue(bool atBreak)
{
	while (!stop_ && !discard_ && pacer_.ready(atBreak, decoder_->frameRate()))
	{
		if (paused_)
		{
			waitUntil(clock_.now());  // until a key resumes, jumps or stops
			continue;
		}
		const double due = pacer_.due();
		if (paced && !waitUntil(due))
			continue;  // stopped, paused or jumped (which dropped what was held)
		if (!paced)
		{
			std::string key = keys_.readKey(0);
			if (!key.empty())
				handleKey(key);
			digitsDue();
			if (stop_ || discard_ || paused_)
				continue;
		}
		bool drop;
		Pacer::Picture p = pacer_.take(due, &drop);
		if (drop)
			++dropped_;
		else
			show(p);
		av_frame_free(&p.frame);
	}
}

void Playback::jumped()
{
	++jumps_;
	discard_ = true;
	paused_ = false;
	pacer_.restart();
	pictures_.reset();
	if (sound_)
		sound_->flush();
}

std::string Playback::line()
{
	if (offerOpen())
		return "OK: go on from Title " + std::to_string(offer_.title) + "  Ch " + std::to_string(offer_.chapter) + "  " +
			clockText(offer_.seconds);
	if (!paused_ && clock_.now() >= lineUntil_)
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
		int audio = streams_.audio() >= 0 ? streams_.audio() : 0;
		std::string format = disc_.audioFormat(audio);
		if (format.empty() && decoder_)
			format = decoder_->audioFormat();
		std::string language = disc_.audioLanguage(audio);
		if (language.empty())
			language = "Audio " + std::to_string(audio + 1);
		text += "  " + language + (format.empty() ? "" : " ") + format;
		if (!disc_.subtitleStreams().empty())
		{
			const int subtitle = streams_.subtitle();
			std::string language = subtitle >= 0 ? disc_.subtitleLanguage(subtitle) : "off";
			text += "  Sub " + (language.empty() ? std::to_string(subtitle + 1) : language);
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

void Playback::decodeChosenStreams()
{
	decoder_->setAudioStream(streams_.audio());
	// With subtitles off the disc's own stream is still decoded: its
	// forced subtitles (and a menu's buttons) always show.
	int stream = streams_.subpictureStream(disc_);
	if (stream != decoder_->subpictureStream())
	{
		decoder_->setSubpictureStream(stream);
		subpicture_ = Subpicture();
	}
}

void Playback::showSubpicture(double now)
{
	if (now >= 0 && subpicture_.end >= 0 && now >= subpicture_.end)
		subpicture_ = Subpicture();
	bool visible = disc_.inMenu() || subpicture_.forced || streams_.subtitle() >= 0;
	pictures_.setSubpicture(visible ? subpicture_ : Subpicture());
}

void Playback::handleKey(const std::string &name)
{
	lineUntil_ = clock_.now() + lineShown;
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
				streams_.restore(p.audio, p.subtitle);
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
				keys_.wait(activatedMs);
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
			pacer_.resumed();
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
		if (streams_.nextAudio(disc_))
		{
			decodeChosenStreams();
			if (sound_)
				sound_->flush();
		}
		break;
	case playerSubtitles:
		if (streams_.nextSubtitles(disc_))
		{
			decodeChosenStreams();
			showSubpicture(-1);
		}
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
	digitsUntil_ = clock_.now() + digitWait;
	// At once when no second digit can make a chapter of this title.
	if (digits_.size() >= 2 || (digits_[0] - '0') * 10 > disc_.chapterCount())
		digitsDue();
}

void Playback::digitsDue()
{
	if (digits_.empty() || (digits_.size() < 2 && clock_.now() < digitsUntil_ &&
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
	lineUntil_ = clock_.now() + lineShown;
}

int Playback::keyWaitMs(int ms) const
{
	if (digits_.empty())
		return ms;
	long long left = (long long)((digitsUntil_ - clock_.now()) * 1000) + 1;
	return (int)std::max<long long>(0, std::min<long long>(ms, left));
}

bool Playback::waitUntil(double due)
{
	for (;;)
	{
		double now = clock_.now();
		if (now >= due && !paused_)
			return true;
		int ms = paused_ ? 1000 : (int)((due - now) * 1000) + 1;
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
	const double due = clock_.now() + seconds;
	long jumps = jumps_;
	showHighlight();
	pictures_.redraw(line());
	bool lineShowing = !line().empty();
	while (paced && !stop_ && jumps == jumps_)
	{
		double now = clock_.now();
		if (seconds != endlessStill && now >= due && !paused_)
			break;
		double until = seconds == endlessStill || paused_ ? now + 1 : std::min(due, now + 1);
		std::string key = keys_.readKey(keyWaitMs((int)((until - now) * 1000) + 1));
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
		disc_.readOn();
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
	p.audio = streams_.pickedAudio();
	p.subtitle = streams_.subtitle();
	resume->remember(p);
}

int Playback::run()
{
	if (resume && !disc_.discId().empty() && resume->find(disc_.discId(), &offer_))
	{
		offerUntil_ = clock_.now() + resumeOfferMs / 1000.0;
		lineUntil_ = offerUntil_;
	}
	const int status = play();
	if (status == 0 && stop_)
		rememberPlace();
	else if (status == 0 && resume && !disc_.discId().empty())
		resume->forget(disc_.discId());  // seen to the end
	pacer_.dropHeld();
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
	pacer_.setPaced(paced);
	streams_.newStretch(disc_);
	subpicture_ = Subpicture();
	decodeChosenStreams();
	pacer_.restart();
	while (!stop_)
	{
		if (paused_)
		{
			waitUntil(clock_.now());  // until a key resumes, jumps or stops
			continue;
		}
		if (streams_.discChanged(disc_))
		{
			streams_.followDisc(disc_);
			decodeChosenStreams();
		}
		if (disc_.paletteVersion() != paletteVersion_)
		{
			paletteVersion_ = disc_.paletteVersion();
			decoder_->setPalette(disc_.palette());
		}
		TitleDecoder::Result r = decoder_->next();
		if (r == TitleDecoder::Failed)
		{
			error_ = disc_.breakKind() == DiscNavigator::Failed ? disc_.error() : decoder_->error();
			return 1;
		}
		if (r == TitleDecoder::End)
		{
			// A break in the disc's program; everything decoded is shown,
			// and the last picture stays on the screen.
			showDue(true);
			if (stop_)
				break;
			if (discard_)
				pictures_.reset();
			else
				pictures_.flush(line());
			switch (disc_.breakKind())
			{
			case DiscNavigator::Failed:
				error_ = disc_.error();
				return 1;
			case DiscNavigator::End:
				return 0;
			case DiscNavigator::Still:
				if (discard_)
					disc_.readOn();
				else
					holdStill(disc_.stillSeconds());
				break;
			case DiscNavigator::Wait:
				disc_.skipWait();
				break;
			default:
				disc_.readOn();
				pictures_.setSubpicture(Subpicture());
				pictures_.setHighlight(false);
				break;
			}
			if (stop_)
				break;
			discard_ = false;
			if (!decoder_->open(&error_))
				return 1;
			streams_.newStretch(disc_);
			subpicture_ = Subpicture();
			decodeChosenStreams();
			pacer_.restart();
			continue;
		}
		if (discard_)
			continue;
		if (r == TitleDecoder::Sound)
		{
			if (sound_)
				sound_->play(decoder_->frame(), decoder_->frameSeconds());
			if (decoder_->frame()->sample_rate > 0)
				pacer_.soundHandedUntil(decoder_->frameSeconds() +
				                        (double)decoder_->frame()->nb_samples / decoder_->frame()->sample_rate);
			continue;
		}
		if (r == TitleDecoder::Subtitle)
		{
			subpicture_ = decoder_->subpicture();
			continue;
		}
		pacer_.hold(decoder_->frame(), decoder_->frameSeconds(), decoder_->frameDuration(), subpicture_);
		showDue(false);
	}
	return 0;
}
