#ifndef PLAYER_TITLE_DECODER_H
#define PLAYER_TITLE_DECODER_H

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class DvdTitle;

// Demuxes a title's program stream with libavformat (fed from DvdTitle
// through a custom reader) and decodes its MPEG-2 video and its first
// audio stream with libavcodec.
class TitleDecoder
{
public:
	explicit TitleDecoder(DvdTitle &title, bool withSound);
	~TitleDecoder();
	TitleDecoder(const TitleDecoder &) = delete;
	TitleDecoder &operator=(const TitleDecoder &) = delete;

	// (Re)starts at the title's current read position; false with the
	// reason.
	bool open(std::string *error);

	enum Result { Picture, Sound, End, Failed };
	// Decodes up to the next picture or piece of sound, which frame() then
	// holds until the next call.
	Result next();
	AVFrame *frame() { return frame_; }
	// The reason of the last Failed.
	const std::string &error() const { return error_; }

private:
	DvdTitle &title_;
	bool withSound_;
	AVFormatContext *format_ = 0;
	AVIOContext *io_ = 0;
	AVCodecContext *video_ = 0, *audio_ = 0;
	int videoStream_ = -1, audioStream_ = -1;
	AVCodecContext *pending_ = 0;  // the decoder that may hold more frames
	bool draining_ = false;
	AVPacket *packet_ = 0;
	AVFrame *frame_ = 0;
	std::string error_;

	void closeAll();
	AVCodecContext *decoderFor(int streamIndex);
	static int readPacket(void *opaque, uint8_t *buf, int size);
};

#endif
