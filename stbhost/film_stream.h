#ifndef STBHOST_FILM_STREAM_H
#define STBHOST_FILM_STREAM_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The film as one fragmented MP4 stream that every watching page shares:
// the encoder publishes an init segment and then one fragment per picture;
// each watcher gets the init segment, then the fragments from the next
// keyframe on. What a watcher has not taken yet is bounded: a watcher that
// falls `maxQueuedBytes` behind loses what it holds and goes on from the
// next keyframe, so a slow page loses pictures, never the host's memory.
// Every member may be called on any thread; the one mutex is a leaf.
class FilmStream
{
public:
	struct Limits
	{
		size_t watchers = 4;                // pages at once; more are refused
		size_t queuedBytes = 3u << 20;      // per watcher (about 8 s at the rate cap)
	};
	struct Watcher;
	using Ticket = std::shared_ptr<Watcher>;
	enum class Next { Data, Ended, Timeout };

	FilmStream();
	explicit FilmStream(Limits limits);

	// A film plays (open) or no longer does (close): closing ends every
	// watcher's stream and refuses new ones until the next open.
	void open();
	void close();
	bool isOpen() const;

	// A new page watches; null with the reason when no film plays or too
	// many pages watch already.
	Ticket join(std::string *refusal);
	// The page has gone (its stream ended or broke).
	void leave(const Ticket &ticket);
	size_t watching() const;

	// The next piece for this watcher, waiting up to `timeout`: the init
	// segment first, then fragments. Ended once the film or its encoder
	// has ended (the page asks anew).
	Next next(const Ticket &ticket, std::shared_ptr<const std::string> *piece, std::chrono::milliseconds timeout);

	// --- the encoder ---
	// A new encoding begins with this init segment: every watcher that has
	// taken pieces of an earlier one is ended, as the timeline starts anew.
	void begin(const std::string &init);
	// One fragment; `keyframe` when its picture is one a page can start at.
	void publish(const std::string &fragment, bool keyframe);
	// The encoder has stopped: every watcher's stream ends.
	void endWatchers();

	// Told (outside the lock, on the thread that joined or left) whenever
	// the number of watchers changes.
	std::function<void(size_t watching)> onWatchers;

	// For tests and the log: bytes queued for a watcher, fragments it lost.
	size_t queuedBytes(const Ticket &ticket) const;
	uint64_t dropped(const Ticket &ticket) const;

private:
	Limits limits_;
	mutable std::mutex mutex_;
	std::condition_variable wake_;
	bool open_ = false;
	std::shared_ptr<const std::string> init_;
	std::vector<Ticket> watchers_;
};

#endif
