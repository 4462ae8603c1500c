#include "title_decoder.h"

#include "dvd_title.h"

namespace
{
const int ioBufferSize = 32 * 2048;

std::string avError(int code)
{
	char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
	av_strerror(code, buf, sizeof buf);
	return buf;
}

AVCodecContext *openCodec(const AVCodecParameters *par)
{
	const AVCodec *codec = avcodec_find_decoder(par->codec_id);
	if (!codec)
		return 0;
	AVCodecContext *ctx = avcodec_alloc_context3(codec);
	if (!ctx)
		return 0;
	// One thread: the picture must be decoded within the pacing budget of
	// one core together with everything else.
	ctx->thread_count = 1;
	if (avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, 0) < 0)
		avcodec_free_context(&ctx);
	return ctx;
}
}

TitleDecoder::TitleDecoder(DvdTitle &title, bool withSound) : title_(title), withSound_(withSound)
{
	packet_ = av_packet_alloc();
	frame_ = av_frame_alloc();
}

TitleDecoder::~TitleDecoder()
{
	closeAll();
	av_packet_free(&packet_);
	av_frame_free(&frame_);
}

void TitleDecoder::closeAll()
{
	avcodec_free_context(&video_);
	avcodec_free_context(&audio_);
	avformat_close_input(&format_);
	if (io_)
	{
		av_freep(&io_->buffer);
		avio_context_free(&io_);
	}
	videoStream_ = audioStream_ = -1;
	pending_ = 0;
	draining_ = false;
}

int TitleDecoder::readPacket(void *opaque, uint8_t *buf, int size)
{
	int n = static_cast<TitleDecoder *>(opaque)->title_.read(buf, size);
	return n > 0 ? n : n == 0 ? AVERROR_EOF : AVERROR(EIO);
}

bool TitleDecoder::open(std::string *error)
{
	closeAll();
	uint8_t *buffer = static_cast<uint8_t *>(av_malloc(ioBufferSize));
	io_ = buffer ? avio_alloc_context(buffer, ioBufferSize, 0, this, readPacket, 0, 0) : 0;
	format_ = avformat_alloc_context();
	if (!io_ || !format_)
	{
		if (!io_)
			av_free(buffer);
		closeAll();
		*error = "out of memory";
		return false;
	}
	format_->pb = io_;
	// A DVD's video objects are an MPEG program stream: no probing, and
	// streams are taken up as their packets come.
	int rc = avformat_open_input(&format_, 0, av_find_input_format("mpeg"), 0);
	if (rc < 0)
	{
		format_ = 0;  // freed by avformat_open_input
		closeAll();
		*error = "the title's video cannot be read: " + avError(rc);
		return false;
	}
	return true;
}

AVCodecContext *TitleDecoder::decoderFor(int index)
{
	if (index == videoStream_)
		return video_;
	if (index == audioStream_)
		return audio_;
	const AVCodecParameters *par = format_->streams[index]->codecpar;
	if (videoStream_ < 0 && par->codec_type == AVMEDIA_TYPE_VIDEO)
	{
		videoStream_ = index;
		video_ = openCodec(par);
		return video_;
	}
	if (withSound_ && audioStream_ < 0 && par->codec_type == AVMEDIA_TYPE_AUDIO)
	{
		audioStream_ = index;
		audio_ = openCodec(par);
		return audio_;
	}
	return 0;
}

TitleDecoder::Result TitleDecoder::next()
{
	if (!format_)
	{
		error_ = "no title is open";
		return Failed;
	}
	for (;;)
	{
		if (pending_)
		{
			int rc = avcodec_receive_frame(pending_, frame_);
			if (rc == 0)
				return pending_ == video_ ? Picture : Sound;
			if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
			{
				error_ = "cannot decode: " + avError(rc);
				return Failed;
			}
			if (draining_ && pending_ == video_ && audio_)
			{
				pending_ = audio_;
				continue;
			}
			pending_ = 0;
			if (draining_)
				return End;
		}
		if (draining_)
			return End;
		int rc = av_read_frame(format_, packet_);
		if (rc < 0)
		{
			if (rc != AVERROR_EOF && rc != AVERROR(EIO))
			{
				error_ = "cannot read the title: " + avError(rc);
				return Failed;
			}
			// The end of the title (a read error ends it too): what the
			// decoders still hold comes out.
			draining_ = true;
			if (video_)
				avcodec_send_packet(video_, 0);
			if (audio_)
				avcodec_send_packet(audio_, 0);
			pending_ = video_ ? video_ : audio_;
			continue;
		}
		AVCodecContext *decoder = decoderFor(packet_->stream_index);
		if (decoder)
		{
			// A damaged packet is skipped; the decoder finds its feet again.
			if (avcodec_send_packet(decoder, packet_) == 0)
				pending_ = decoder;
		}
		av_packet_unref(packet_);
	}
}
