#include "film_encoder.h"

#include <malloc.h>
#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "edebug.h"
#include "sound_device_file.h"

namespace
{
using Clock = std::chrono::steady_clock;

std::string averror(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = "";
	av_strerror(code, text, sizeof text);
	return text;
}

// The sound is read in steps of this many milliseconds.
const int soundStepMs = 20;
}

// Everything FFmpeg: owned by the thread once it runs.
struct FilmEncoder::Codec
{
	AVCodecContext *video = nullptr, *audio = nullptr;
	AVFormatContext *mux = nullptr;
	AVStream *videoStream = nullptr, *audioStream = nullptr;
	SwsContext *scale = nullptr;
	AVFrame *picture = nullptr, *sound = nullptr;
	AVPacket *packet = nullptr;
	std::string written;  // what the muxer wrote since it was last taken
	SoundDeviceFile dsp;
	Clock::time_point origin;
	int64_t lastVideoPts = -1;
	int64_t soundFramesRead = 0;   // since the origin, silence included
	int64_t soundFramesCoded = 0;  // the AAC frames' timeline
	std::vector<int16_t> pending;  // read, not yet coded (interleaved)
	AVPacket *held = nullptr;      // the newest picture, written once the next one
	                               // tells its duration
	bool fragmentDone = false;     // a picture went into the muxer since the last cut
	bool keyframe = false;         // that picture is a keyframe

	~Codec()
	{
		if (mux)
		{
			if (mux->pb)
			{
				av_freep(&mux->pb->buffer);
				avio_context_free(&mux->pb);
			}
			avformat_free_context(mux);
		}
		avcodec_free_context(&video);
		avcodec_free_context(&audio);
		sws_freeContext(scale);
		av_frame_free(&picture);
		av_frame_free(&sound);
		av_packet_free(&packet);
		av_packet_free(&held);
		if (dsp.isOpen())
			dsp.stopHearing();
	}

	static int write(void *opaque, uint8_t *data, int size)
	{
		static_cast<Codec *>(opaque)->written.append((const char *)data, (size_t)size);
		return size;
	}

	std::string take()
	{
		avio_flush(mux->pb);
		std::string out;
		out.swap(written);
		return out;
	}

	bool open(const Settings &s, std::string *error)
	{
		const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
		const AVCodec *aac = avcodec_find_encoder_by_name("aac");
		if (!h264 || !aac)
		{
			*error = std::string("FFmpeg lacks the ") + (!h264 ? "libx264" : "aac") + " encoder";
			return false;
		}
		if (avformat_alloc_output_context2(&mux, nullptr, "mp4", nullptr) < 0 || !mux)
		{
			*error = "FFmpeg lacks the MP4 muxer";
			return false;
		}
		video = avcodec_alloc_context3(h264);
		video->width = width;
		video->height = height;
		video->pix_fmt = AV_PIX_FMT_YUV420P;
		video->time_base = AVRational{1, 90000};
		video->framerate = AVRational{25, 1};
		video->gop_size = 25 * s.keyframeSeconds;
		video->max_b_frames = 0;
		video->rc_max_rate = s.maxKbps * 1000;
		video->rc_buffer_size = s.maxKbps * 1000;
		// One thread: a film at 25 pictures a second needs no more, and
		// it adds no threads of its own to the host.
		video->thread_count = 1;
		video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the SPS and PPS go into the init segment
		av_opt_set(video->priv_data, "preset", s.preset.c_str(), 0);
		av_opt_set(video->priv_data, "tune", "zerolatency", 0);
		av_opt_set(video->priv_data, "profile", "high", 0);
		av_opt_set_double(video->priv_data, "crf", s.crf, 0);
		// Every keyframe one a page can start at; no scene cut in between.
		av_opt_set(video->priv_data, "x264-params", "scenecut=0:repeat-headers=0", 0);
		int r = avcodec_open2(video, h264, nullptr);
		if (r < 0)
		{
			*error = "cannot open libx264: " + averror(r);
			return false;
		}
		audio = avcodec_alloc_context3(aac);
		audio->sample_rate = SoundDeviceFile::rate;
		av_channel_layout_default(&audio->ch_layout, SoundDeviceFile::channels);
		audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
		audio->bit_rate = s.audioKbps * 1000;
		audio->time_base = AVRational{1, SoundDeviceFile::rate};
		audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
		if ((r = avcodec_open2(audio, aac, nullptr)) < 0)
		{
			*error = "cannot open the AAC encoder: " + averror(r);
			return false;
		}
		videoStream = avformat_new_stream(mux, nullptr);
		audioStream = avformat_new_stream(mux, nullptr);
		avcodec_parameters_from_context(videoStream->codecpar, video);
		avcodec_parameters_from_context(audioStream->codecpar, audio);
		videoStream->time_base = video->time_base;
		audioStream->time_base = audio->time_base;
		const int bufferSize = 64 * 1024;
		unsigned char *buffer = (unsigned char *)av_malloc(bufferSize);
		mux->pb = avio_alloc_context(buffer, bufferSize, 1, this, nullptr, &Codec::write, nullptr);
		mux->flags |= AVFMT_FLAG_CUSTOM_IO;
		AVDictionary *options = nullptr;
		// One fragment per picture, cut by us; the moov carries no samples.
		av_dict_set(&options, "movflags", "frag_custom+empty_moov+default_base_moof", 0);
		r = avformat_write_header(mux, &options);
		av_dict_free(&options);
		if (r < 0)
		{
			*error = "cannot begin the MP4 stream: " + averror(r);
			return false;
		}
		scale = sws_getContext(width, height, AV_PIX_FMT_0RGB32, width, height, AV_PIX_FMT_YUV420P,
		                       SWS_BILINEAR, nullptr, nullptr, nullptr);
		picture = av_frame_alloc();
		picture->format = AV_PIX_FMT_YUV420P;
		picture->width = width;
		picture->height = height;
		sound = av_frame_alloc();
		sound->format = AV_SAMPLE_FMT_FLTP;
		sound->nb_samples = audio->frame_size;
		av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
		sound->sample_rate = audio->sample_rate;
		packet = av_packet_alloc();
		if (!scale || av_frame_get_buffer(picture, 0) < 0 || av_frame_get_buffer(sound, 0) < 0 || !packet)
		{
			*error = "out of memory for the film's encoder";
			return false;
		}
		return true;
	}

	void put(AVPacket *p, AVCodecContext *ctx, AVStream *stream)
	{
		av_packet_rescale_ts(p, ctx->time_base, stream->time_base);
		p->stream_index = stream->index;
		int r = av_write_frame(mux, p);
		av_packet_unref(p);
		if (r < 0)
			eDebug("[web] the film's muxer refused a packet: %s", averror(r).c_str());
	}

	// Writes what the encoder has ready into the muxer. A picture waits for
	// the next: a fragment's last sample needs its true duration, or the
	// page's timeline would overlap or leave gaps.
	void drain(AVCodecContext *ctx, AVStream *stream)
	{
		while (avcodec_receive_packet(ctx, packet) == 0)
		{
			if (ctx != video)
			{
				put(packet, ctx, stream);
				continue;
			}
			if (held)
			{
				held->duration = packet->pts - held->pts;
				keyframe = held->flags & AV_PKT_FLAG_KEY;
				put(held, ctx, stream);
				fragmentDone = true;
			}
			else
				held = av_packet_alloc();
			av_packet_move_ref(held, packet);
		}
	}

	// The sound's timeline begins two AAC frames of silence early, so that
	// its first packet (the encoder's priming, before the pictures' zero)
	// reaches the muxer before any picture and both are shifted alike.
	void primeSound()
	{
		soundFramesCoded = -2 * (int64_t)audio->frame_size;
		pending.assign((size_t)audio->frame_size * 4, 0);
		encodePending();
	}

	// Codes every whole AAC frame of what was read.
	void encodePending()
	{
		size_t frame = (size_t)audio->frame_size;
		size_t used = 0;
		while (pending.size() - used >= frame * 2)
		{
			if (av_frame_make_writable(sound) < 0)
				break;
			float *left = (float *)sound->data[0], *right = (float *)sound->data[1];
			for (size_t i = 0; i < frame; ++i)
			{
				left[i] = pending[used + 2 * i] / 32768.0f;
				right[i] = pending[used + 2 * i + 1] / 32768.0f;
			}
			used += frame * 2;
			sound->pts = soundFramesCoded;
			soundFramesCoded += (int64_t)frame;
			if (avcodec_send_frame(audio, sound) == 0)
				drain(audio, audioStream);
		}
		pending.erase(pending.begin(), pending.begin() + (ptrdiff_t)used);
	}

	void encodePicture(const std::vector<uint32_t> &pixels, Clock::time_point at)
	{
		int64_t pts = std::chrono::duration_cast<std::chrono::microseconds>(at - origin).count() * 9 / 100;
		// Two pictures a moment apart (the first one copied as the listener
		// brings the next) still get distinct times.
		if (pts < lastVideoPts + 90)
			pts = lastVideoPts + 90;
		lastVideoPts = pts;
		if (av_frame_make_writable(picture) < 0)
			return;
		const uint8_t *src[1] = {(const uint8_t *)pixels.data()};
		int stride[1] = {width * 4};
		sws_scale(scale, src, stride, 0, height, picture->data, picture->linesize);
		picture->pts = pts;
		if (avcodec_send_frame(video, picture) == 0)
			drain(video, videoStream);
	}

	// Reads the sound due by `now` (silence for what the device does not
	// give) and codes every whole AAC frame of it.
	void readSound(Clock::time_point now, Stats *stats)
	{
		int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(now - origin).count() *
		              SoundDeviceFile::rate / 1000000;
		int64_t want = due - soundFramesRead;
		if (want <= 0)
			return;
		size_t at = pending.size();
		pending.resize(at + (size_t)want * 2, 0);
		size_t got = 0;
		if (dsp.isOpen())
		{
			while (got < (size_t)want)
			{
				size_t n = dsp.read(pending.data() + at + got * 2, (size_t)want - got, 0);
				if (n == 0)
					break;
				got += n;
			}
			// What we take now is what the page will hear with the picture
			// captured now.
			dsp.setHeard(0);
		}
		soundFramesRead += want;
		stats->soundFrames += got;
		stats->silentFrames += (uint64_t)want - got;
		encodePending();
	}
};

FilmEncoder::FilmEncoder(FilmStream &out, Settings settings) : out_(out), settings_(std::move(settings))
{
}

FilmEncoder::~FilmEncoder()
{
	stop();
}

bool FilmEncoder::start(const std::vector<uint32_t> *first, std::string *error)
{
	if (running_)
		return true;
	// libx264's and the muxer's notes would fill the host's log.
	av_log_set_level(AV_LOG_ERROR);
	// The encoder's pictures and lookahead are big blocks, made anew at
	// each start. Left to itself the C library raises its threshold for
	// mapping such blocks after the first is freed, and keeps the next
	// ones in its heaps, which a film's start and stop leave full of holes:
	// the host grew by megabytes with every page that came and went. A
	// fixed threshold maps them, and gives them back as they are freed.
	static bool fixedThreshold = mallopt(M_MMAP_THRESHOLD, 256 * 1024);
	(void)fixedThreshold;
	std::unique_ptr<Codec> codec(new Codec);
	if (!codec->open(settings_, error))
		return false;
	std::string why;
	if (!codec->dsp.open(settings_.soundPath, &why))
		eDebug("[web] the film's sound cannot be read, so the page's film is silent: %s", why.c_str());
	codec->origin = Clock::now();
	out_.begin(codec->take());
	codec->primeSound();
	codec_ = std::move(codec);
	{
		std::lock_guard<std::mutex> lock(mutex_);
		stop_ = false;
		stats_ = Stats();
		hasWaiting_ = first && first->size() == (size_t)width * height;
		if (hasWaiting_)
		{
			waiting_ = *first;
			waitingAt_ = codec_->origin;
		}
	}
	running_ = true;
	thread_ = std::thread(&FilmEncoder::run, this);
	eDebug("[web] the film's encoder started");
	return true;
}

void FilmEncoder::stop()
{
	{
		std::lock_guard<std::mutex> lock(mutex_);
		stop_ = true;
	}
	wake_.notify_all();
	if (!thread_.joinable())
		return;
	thread_.join();
	out_.endWatchers();
	Stats s = stats();
	double seconds = std::chrono::duration<double>(Clock::now() - codec_->origin).count();
	eDebug("[web] the film's encoder stopped after %.1f s: %llu pictures (%llu repeated), %llu bytes", seconds,
	       (unsigned long long)s.pictures, (unsigned long long)s.repeated, (unsigned long long)s.bytes);
	codec_.reset();
	// What the encoder's thread freed in its heap goes back too.
	malloc_trim(0);
	running_ = false;
}

void FilmEncoder::offerPicture(const std::vector<uint32_t> &pixels)
{
	if (!running_ || pixels.size() != (size_t)width * height)
		return;
	{
		std::lock_guard<std::mutex> lock(mutex_);
		waiting_ = pixels;
		waitingAt_ = Clock::now();
		hasWaiting_ = true;
	}
	wake_.notify_all();
}

FilmEncoder::Stats FilmEncoder::stats() const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return stats_;
}

void FilmEncoder::run()
{
	Codec &c = *codec_;
	std::vector<uint32_t> picture, last;
	Clock::time_point lastAt = c.origin;
	Clock::time_point nextSound = c.origin;
	for (;;)
	{
		Clock::time_point at;
		bool fresh = false;
		{
			std::unique_lock<std::mutex> lock(mutex_);
			wake_.wait_until(lock, nextSound, [&] { return stop_ || hasWaiting_; });
			if (stop_)
				break;
			if (hasWaiting_)
			{
				picture.swap(waiting_);
				at = waitingAt_;
				hasWaiting_ = false;
				fresh = true;
			}
		}
		Clock::time_point now = Clock::now();
		if (now >= nextSound)
		{
			nextSound += std::chrono::milliseconds(soundStepMs);
			// A step overslept is not made up for all at once.
			if (nextSound < now)
				nextSound = now + std::chrono::milliseconds(soundStepMs);
		}
		Stats s;
		c.readSound(fresh ? at : now, &s);
		bool repeat = !fresh && !last.empty() && now - lastAt >= settings_.repeatAfter;
		if (fresh)
		{
			c.encodePicture(picture, at);
			last.swap(picture);
			lastAt = at;
		}
		else if (repeat)
		{
			c.encodePicture(last, now);
			lastAt = now;
		}
		size_t bytes = 0;
		if (c.fragmentDone)
		{
			// One fragment per picture: a page shows it as soon as it arrives.
			av_write_frame(c.mux, nullptr);
			std::string fragment = c.take();
			bytes = fragment.size();
			if (!fragment.empty())
				out_.publish(fragment, c.keyframe);
			c.fragmentDone = c.keyframe = false;
		}
		std::lock_guard<std::mutex> lock(mutex_);
		stats_.pictures += fresh || repeat;
		stats_.repeated += repeat;
		stats_.bytes += bytes;
		stats_.soundFrames += s.soundFrames;
		stats_.silentFrames += s.silentFrames;
	}
}
