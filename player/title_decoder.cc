#include "title_decoder.h"

#include "block_source.h"

#include <stdio.h>

#include <algorithm>

extern "C" {
#include <libavutil/opt.h>
}

namespace
{
const int ioBufferSize = 32 * 2048;
// A stamp this far before or after where its stream is due starts a new
// time line: more than an audio frame's jitter back; forward, more than a
// slideshow's pictures lie apart (a skipped damaged stretch keeps its
// time, as its sound does).
const double backwardJump = 0.3, forwardJump = 10.0;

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

TitleDecoder::TitleDecoder(BlockSource &source, bool withSound) : source_(source), withSound_(withSound)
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
	avcodec_free_context(&spu_);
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
	int n = static_cast<TitleDecoder *>(opaque)->source_.read(buf, size);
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
	rebase_ = true;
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

void TitleDecoder::setSubpictureStream(int number)
{
	if (number == spuNumber_)
		return;
	spuNumber_ = number;
	avcodec_free_context(&spu_);
}

void TitleDecoder::setPalette(const uint32_t rgb[16])
{
	std::string text;
	for (int i = 0; i < 16; ++i)
	{
		char buf[16];
		snprintf(buf, sizeof buf, "%s%06x", i ? "," : "", (unsigned)(rgb[i] & 0xffffff));
		text += buf;
	}
	if (text == palette_)
		return;
	palette_ = text;
	// Opened again with the new colours at the next packet.
	avcodec_free_context(&spu_);
}

void TitleDecoder::setAudioStream(int number)
{
	if (number == audioNumber_)
		return;
	audioNumber_ = number;
	if (pending_ && pending_ == audio_)
		pending_ = 0;
	avcodec_free_context(&audio_);
	audioStream_ = -1;
}

std::string TitleDecoder::audioFormat() const
{
	if (!audio_)
		return std::string();
	switch (audio_->codec_id)
	{
	case AV_CODEC_ID_AC3: return "AC-3";
	case AV_CODEC_ID_MP1:
	case AV_CODEC_ID_MP2:
	case AV_CODEC_ID_MP3: return "MPEG";
	case AV_CODEC_ID_PCM_DVD: return "LPCM";
	case AV_CODEC_ID_DTS: return "DTS";
	default: return audio_->codec ? audio_->codec->name : "";
	}
}

double TitleDecoder::rawSeconds(int index, int64_t stamp) const
{
	if (!format_ || stamp == AV_NOPTS_VALUE || index < 0 || index >= (int)format_->nb_streams)
		return -1;
	return stamp * av_q2d(format_->streams[index]->time_base);
}

double TitleDecoder::onTimeLine(TimeLine &line, double stamp, double duration)
{
	if (stamp < 0)
		stamp = line.next >= 0 ? line.next - line.offset : 0;  // no stamp: right after the last piece
	if (rebase_)
	{
		// The first stamp of a new stretch goes on from the later end of
		// the two streams, and both streams keep their own distance.
		double end = std::max(videoLine_.next, audioLine_.next);
		if (end >= 0)
			videoLine_.offset = audioLine_.offset = end - stamp;
		videoLine_.next = audioLine_.next = -1;
		rebase_ = false;
	}
	double t = stamp + line.offset;
	if (line.next >= 0 && (t < line.next - backwardJump || t > line.next + forwardJump))
	{
		line.offset = line.next - stamp;
		t = line.next;
	}
	line.next = t + duration;
	return t;
}

double TitleDecoder::frameDuration() const
{
	// repeat_pict counts extra half frames.
	return (1 + 0.5 * std::max(0, frame_->repeat_pict)) / frameRate();
}

double TitleDecoder::frameRate() const
{
	if (video_ && video_->framerate.num > 0 && video_->framerate.den > 0)
		return av_q2d(video_->framerate);
	return 25;
}

bool TitleDecoder::decodeSubpicture()
{
	if (!spu_)
	{
		const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
		spu_ = codec ? avcodec_alloc_context3(codec) : 0;
		if (!spu_)
			return false;
		if (!palette_.empty())
			av_opt_set(spu_->priv_data, "palette", palette_.c_str(), 0);
		if (avcodec_open2(spu_, codec, 0) < 0)
		{
			avcodec_free_context(&spu_);
			return false;
		}
	}
	AVSubtitle sub;
	int got = 0;
	// A damaged packet is skipped: the decoder answers an error, nothing
	// is shown.
	if (avcodec_decode_subtitle2(spu_, &sub, &got, packet_) < 0 || !got)
		return false;
	subpicture_ = Subpicture();
	for (unsigned i = 0; i < sub.num_rects; ++i)
	{
		const AVSubtitleRect *r = sub.rects[i];
		if (r->type != SUBTITLE_BITMAP || r->w <= 0 || r->h <= 0 || !r->data[0] || !r->data[1])
			continue;
		subpicture_.x = r->x;
		subpicture_.y = r->y;
		subpicture_.w = r->w;
		subpicture_.h = r->h;
		subpicture_.codes.resize((size_t)r->w * r->h);
		for (int row = 0; row < r->h; ++row)
			for (int col = 0; col < r->w; ++col)
				subpicture_.codes[(size_t)row * r->w + col] = r->data[0][row * r->linesize[0] + col] & 3;
		const uint32_t *colours = reinterpret_cast<const uint32_t *>(r->data[1]);
		for (int k = 0; k < 4 && k < r->nb_colors; ++k)
			subpicture_.colours[k] = colours[k];
		subpicture_.forced = (r->flags & AV_SUBTITLE_FLAG_FORCED) != 0;
		break;
	}
	// On the pictures' time line; a subpicture that comes before the
	// pictures of a restarted time line is taken to start where they will.
	double at = rawSeconds(packet_->stream_index, packet_->pts);
	if (at >= 0)
	{
		at += videoLine_.offset;
		if (videoLine_.next >= 0 && (at < videoLine_.next - backwardJump || at > videoLine_.next + forwardJump))
			at = videoLine_.next;
	}
	if (sub.end_display_time > sub.start_display_time && sub.end_display_time != UINT32_MAX && at >= 0)
		subpicture_.end = at + sub.end_display_time / 1000.0;
	avsubtitle_free(&sub);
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
	// A DVD's audio stream n is private stream 1's substream 0x80+n
	// (AC-3), 0x88+n (DTS) or 0xa0+n (LPCM), or MPEG audio stream 0x1c0+n.
	int id = format_->streams[index]->id, n = audioNumber_;
	bool wanted = n < 0 || id == 0x80 + n || id == 0x88 + n || id == 0xa0 + n || id == 0x1c0 + n;
	if (withSound_ && audioStream_ < 0 && par->codec_type == AVMEDIA_TYPE_AUDIO && wanted)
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
			{
				if (pending_ == video_)
				{
					frameSeconds_ = onTimeLine(videoLine_, rawSeconds(videoStream_, frame_->best_effort_timestamp),
					                           frameDuration());
					return Picture;
				}
				double length = frame_->sample_rate > 0 ? (double)frame_->nb_samples / frame_->sample_rate : 0;
				frameSeconds_ = onTimeLine(audioLine_, rawSeconds(audioStream_, frame_->best_effort_timestamp), length);
				return Sound;
			}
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
		const AVStream *stream = format_->streams[packet_->stream_index];
		if (spuNumber_ >= 0 && stream->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE &&
		    stream->id == 0x20 + spuNumber_)
		{
			bool got = decodeSubpicture();
			av_packet_unref(packet_);
			if (got)
				return Subtitle;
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
