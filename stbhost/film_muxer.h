#ifndef STBHOST_FILM_MUXER_H
#define STBHOST_FILM_MUXER_H

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// The film's MP4 muxer (FFmpeg's), writing into memory: an init segment
// whose moov carries no samples, then fragments that the caller cuts, one
// per picture, so that a page shows each as soon as it arrives.
class FilmMuxer
{
public:
	FilmMuxer() = default;
	FilmMuxer(const FilmMuxer &) = delete;
	FilmMuxer &operator=(const FilmMuxer &) = delete;
	~FilmMuxer();

	// One video and one sound stream with the encoders' parameters; writes
	// the init segment (`take` gives it); false with the reason.
	bool open(const AVCodecContext *video, const AVCodecContext *sound, std::string *error);
	// One encoded packet of the video (else the sound) stream, in the
	// encoder's time base; unreferenced afterwards.
	void write(AVPacket *packet, const AVCodecContext *from, bool video);
	// Ends the fragment that the packets since the last cut make.
	void cut();
	// What was written since the last time.
	std::string take();

private:
	AVFormatContext *mux_ = nullptr;
	AVStream *video_ = nullptr, *sound_ = nullptr;
	std::string written_;
	bool refusedTold_ = false;

	static int writeOut(void *opaque, uint8_t *data, int size);
};

#endif
