/*
 * Feeds a page server-sent events. Each `next` call waits up to half a second, polling the picture
 * feed in 100 ms steps, and yields one event: a film start or end when the film's open state
 * changed since the page was last told, else the newest picture version, else an idle comment
 * after 15 s of quiet. The shared count of open streams rises in eventStream and falls in `left`.
 */
#include "web_events.h"

#include <chrono>
#include <string>

namespace
{
const auto idleComment = std::chrono::seconds(15);

class EventStream : public LiveBody
{
public:
	EventStream(PictureFeed &feed, FilmStream *film, std::atomic<int> &open) : feed_(feed), film_(film), open_(open) {}

	bool next(std::string *piece) override
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
		while (std::chrono::steady_clock::now() < until)
		{
			// The film's start and end wake no picture for sure: look often.
			PictureFeed::Frame frame = feed_.waitNewer(seen_, std::chrono::milliseconds(100));
			auto now = std::chrono::steady_clock::now();
			bool film = film_ && film_->isOpen();
			if (film != film_shown_)
				*piece = std::string("event: film\ndata: ") + ((film_shown_ = film) ? "start" : "end") + "\n\n";
			else if (frame.version > seen_)
				*piece = "data: " + std::to_string(seen_ = frame.version) + "\n\n";
			else if (now - lastWrite_ >= idleComment)
				*piece = ": idle\n\n";
			else
				continue;
			lastWrite_ = now;
			break;
		}
		// A quiet half second returns true with *piece untouched, so the stream is asked again.
		return true;
	}

	void left() override { --open_; }

private:
	PictureFeed &feed_;
	FilmStream *film_;
	std::atomic<int> &open_;
	uint64_t seen_ = 0;
	bool film_shown_ = false;  // what the page was last told
	std::chrono::steady_clock::time_point lastWrite_ = std::chrono::steady_clock::now();
};
}

WebAnswer eventStream(PictureFeed &feed, FilmStream *film, std::atomic<int> &open, int maxStreams)
{
	// Counting first and undoing on refusal lets concurrent callers each see a total that includes
	// themselves.
	if (++open > maxStreams)
	{
		--open;
		return WebAnswer::error(503, "too many live pictures are open; close a page");
	}
	WebAnswer answer;
	answer.type = "text/event-stream";
	answer.headers = {{"Cache-Control", "no-store"}};
	answer.live = std::make_shared<EventStream>(feed, film, open);
	answer.logged = true;
	return answer;
}
