#ifndef PLAYER_DEINTERLACER_H
#define PLAYER_DEINTERLACER_H

struct AVFrame;
struct AVFilterGraph;
struct AVFilterContext;

// Weaves the two fields of interlaced pictures into whole ones with
// libavfilter's bwdif, so that moving edges show no combs on a PC's screen.
// Pictures the decoder marks progressive (film, soft-telecined NTSC film
// included: its repeated fields belong to whole pictures) pass untouched
// and cost nothing until the first interlaced one comes.
//
// bwdif looks one picture ahead, so once it has started each picture comes
// out when the next one goes in. The first one of a run is handed back as
// it is, so that a single interlaced picture (a menu's still) is never
// missing; flush() gives the last one at a break in the film.
class Deinterlacer
{
public:
	Deinterlacer() = default;
	~Deinterlacer();
	Deinterlacer(const Deinterlacer &) = delete;
	Deinterlacer &operator=(const Deinterlacer &) = delete;

	// Whether the decoder marks the picture interlaced.
	static bool interlaced(const AVFrame *frame);

	// Takes the next decoded picture and returns the one to show in its
	// place: `frame` itself, or a woven picture that stays valid until the
	// next call.
	const AVFrame *push(const AVFrame *frame);
	// The picture still held back, woven, or 0; the filter starts afresh
	// with the next picture.
	const AVFrame *flush();
	// Drops what is held (after a jump, where it belongs to the past).
	void reset();
	// Whether the filter is running (an interlaced picture came since the
	// last flush or reset).
	bool running() const { return graph_ != 0; }

private:
	AVFilterGraph *graph_ = 0;
	AVFilterContext *source_ = 0, *sink_ = 0;
	AVFrame *out_ = 0;
	int width_ = 0, height_ = 0, format_ = -1;
	long next_ = 0;  // the filter's own count of pictures, its time stamps

	bool start(const AVFrame *frame);
	bool take();
};

#endif
