/*
 * Runs FFmpeg's MP4 muxer over a custom AVIO context whose writeOut callback appends every byte to
 * written_. open writes the header, which is the init segment, and write adds encoded packets. cut
 * closes a fragment, and take flushes the AVIO buffer and hands over what has piled up. The calls
 * go open, take, then write, cut and take for each picture.
 */
#include "film_muxer.h"

#include "edebug.h"
#include "film_errors.h"

FilmMuxer::~FilmMuxer()
{
	if (!mux_)
		return;
	// With custom IO, avformat_free_context leaves pb alone, so its context and buffer are freed
	// here. The buffer is read from pb because AVIO may have replaced the one it was given.
	if (mux_->pb)
	{
		av_freep(&mux_->pb->buffer);
		avio_context_free(&mux_->pb);
	}
	avformat_free_context(mux_);
}

int FilmMuxer::writeOut(void *opaque, uint8_t *data, int size)
{
	static_cast<FilmMuxer *>(opaque)->written_.append((const char *)data, (size_t)size);
	// Returning the full size tells AVIO every byte was taken.
	return size;
}

bool FilmMuxer::open(const AVCodecContext *video, const AVCodecContext *sound, std::string *error)
{
	if (avformat_alloc_output_context2(&mux_, nullptr, "mp4", nullptr) < 0 || !mux_)
	{
		*error = "FFmpeg lacks the MP4 muxer";
		return false;
	}
	video_ = avformat_new_stream(mux_, nullptr);
	sound_ = avformat_new_stream(mux_, nullptr);
	if (!video_ || !sound_)
	{
		*error = "out of memory for the film's muxer";
		return false;
	}
	avcodec_parameters_from_context(video_->codecpar, video);
	avcodec_parameters_from_context(sound_->codecpar, sound);
	video_->time_base = video->time_base;
	sound_->time_base = sound->time_base;
	const int bufferSize = 64 * 1024;
	unsigned char *buffer = (unsigned char *)av_malloc(bufferSize);
	// A write-only context with no seek callback cannot rewrite what it wrote, hence fragments and
	// an empty moov.
	mux_->pb = buffer ? avio_alloc_context(buffer, bufferSize, 1, this, nullptr, &FilmMuxer::writeOut, nullptr) : nullptr;
	if (!mux_->pb)
	{
		av_free(buffer);
		*error = "out of memory for the film's muxer";
		return false;
	}
	mux_->flags |= AVFMT_FLAG_CUSTOM_IO;
	AVDictionary *options = nullptr;
	// One fragment per picture, cut by us; the moov carries no samples.
	av_dict_set(&options, "movflags", "frag_custom+empty_moov+default_base_moof", 0);
	int r = avformat_write_header(mux_, &options);
	av_dict_free(&options);
	if (r < 0)
	{
		*error = "cannot begin the MP4 stream: " + averror(r);
		return false;
	}
	return true;
}

void FilmMuxer::write(AVPacket *p, const AVCodecContext *from, bool video)
{
	AVStream *stream = video ? video_ : sound_;
	// Writing the header may change the stream's time base away from the encoder's, so each packet
	// is rescaled.
	av_packet_rescale_ts(p, from->time_base, stream->time_base);
	p->stream_index = stream->index;
	int r = av_write_frame(mux_, p);
	av_packet_unref(p);
	if (r < 0 && !refusedTold_)
	{
		refusedTold_ = true;
		eDebug("[web] the film's muxer refused a packet (%s): the page loses that %s, and perhaps more of them "
		       "(told once)", averror(r).c_str(), video ? "picture" : "piece of sound");
	}
}

void FilmMuxer::cut()
{
	// With frag_custom, a null packet flushes the packets since the last cut as one fragment.
	av_write_frame(mux_, nullptr);
}

std::string FilmMuxer::take()
{
	// Without the flush, the fragment's last bytes could stay in the 64 KiB AVIO buffer.
	avio_flush(mux_->pb);
	std::string out;
	out.swap(written_);
	return out;
}
