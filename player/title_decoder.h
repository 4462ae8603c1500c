#ifndef PLAYER_TITLE_DECODER_H
#define PLAYER_TITLE_DECODER_H

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "subpicture.h"

class BlockSource;

// Demuxes a title's program stream with libavformat (fed from a BlockSource
// through a custom reader) and decodes its MPEG-2 video and its first
// audio stream with libavcodec.
class TitleDecoder
{
public:
	explicit TitleDecoder(BlockSource &source, bool withSound);
	~TitleDecoder();
	TitleDecoder(const TitleDecoder &) = delete;
	TitleDecoder &operator=(const TitleDecoder &) = delete;

	// (Re)starts at the title's current read position; false with the
	// reason.
	bool open(std::string *error);

	// Which subpicture stream to decode (its number on the disc, 0-31), or
	// -1 for none, and the 16 colours 0xRRGGBB its pixels are drawn in.
	// Both take effect at the stream's next packet.
	void setSubpictureStream(int number);
	void setPalette(const uint32_t rgb[16]);
	int subpictureStream() const { return spuNumber_; }

	enum Result { Picture, Sound, Subtitle, End, Failed };
	// Decodes up to the next picture, piece of sound or subpicture, which
	// frame() or subpicture() then holds until the next call.
	Result next();
	AVFrame *frame() { return frame_; }
	const Subpicture &subpicture() const { return subpicture_; }
	// Which audio stream to decode (its number on the disc, 0-7, whatever
	// its format), or -1 for the first one met. Takes effect at once.
	void setAudioStream(int number);
	// The format of the audio being decoded ("AC-3", "MPEG", "LPCM", ...);
	// empty before its first packet.
	std::string audioFormat() const;
	// The time of the piece frame() holds, in seconds on the film's clock:
	// the stream's time stamps made into one time line that never starts
	// again. A title joined seamlessly from separately encoded files, a
	// motion menu that loops, or the next place the disc goes to restart
	// their stamps; each stream then goes on from where it ended, so that
	// what is still queued of the sound before the restart plays out and
	// the pictures after it follow on.
	double frameSeconds() const { return frameSeconds_; }
	// How long the picture frame() holds stays on the screen: one frame,
	// or more where the stream repeats fields (NTSC film's 3:2 pulldown).
	double frameDuration() const;
	// The pictures' rate (25 when the stream does not say).
	double frameRate() const;
	// The reason of the last Failed.
	const std::string &error() const { return error_; }

private:
	BlockSource &source_;
	bool withSound_;
	AVFormatContext *format_ = 0;
	AVIOContext *io_ = 0;
	AVCodecContext *video_ = 0, *audio_ = 0;
	int videoStream_ = -1, audioStream_ = -1;
	AVCodecContext *spu_ = 0;
	int spuNumber_ = -1, audioNumber_ = -1;
	std::string palette_;  // the decoder's "palette" option
	Subpicture subpicture_;
	AVCodecContext *pending_ = 0;  // the decoder that may hold more frames
	bool draining_ = false;
	AVPacket *packet_ = 0;
	AVFrame *frame_ = 0;
	std::string error_;
	double frameSeconds_ = 0;
	// One stream's time line: what is added to its stamps, and where its
	// next piece is due (-1: not known yet).
	struct TimeLine
	{
		double offset = 0, next = -1;
	};
	TimeLine videoLine_, audioLine_;
	bool rebase_ = false;  // a new stretch: its first stamp goes on from the last one
	double onTimeLine(TimeLine &line, double stamp, double duration);
	double rawSeconds(int streamIndex, int64_t stamp) const;

	void closeAll();
	bool decodeSubpicture();
	AVCodecContext *decoderFor(int streamIndex);
	static int readPacket(void *opaque, uint8_t *buf, int size);
};

#endif
