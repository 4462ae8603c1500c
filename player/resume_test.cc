// Resuming a film where the viewer stopped it, and the viewer's language:
// the resume file (kept whole, bounded, damaged ones ignored), the disc's
// identity, the offer on the line and its answer, the player program
// keeping the point across runs and copies, and the box's player settings
// choosing a disc's menus and sound. The discs are authored at test time
// by fixtures/make_resume_discs.sh.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "disc_navigator.h"
#include "frame_buffer_file.h"
#include "harness.h"
#include "picture_output.h"
#include "playback.h"
#include "player_settings.h"
#include "player_settings_file.h"
#include "remote_control_pipe.h"
#include "resume_store.h"
#include "sound_sink.h"

namespace
{
using Clock = std::chrono::steady_clock;
const char *const kStore = "/var/vobplay/resume";
const std::string kId(32, 'a');

// The disc NAME, authored on first use into the build folder.
std::string disc(const std::string &name)
{
	const std::string dest = BUILD_DIR "/player_discs";
	const std::string command = "sh " SOURCE_DIR "/fixtures/make_resume_discs.sh " + dest + " " + name + " >/dev/null";
	EXPECT_EQ(system(command.c_str()), 0) << "authoring " << name;
	return dest + "/" + name;
}

void pause(double seconds)
{
	std::this_thread::sleep_for(std::chrono::milliseconds((int)(seconds * 1000)));
}

// What this process writes on its standard error meanwhile.
class StderrCapture
{
public:
	StderrCapture()
	{
		fflush(stderr);
		saved_ = dup(2);
		int fd = open(file_, O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(fd, 2);
		close(fd);
	}
	std::string text()
	{
		fflush(stderr);
		if (saved_ >= 0)
		{
			dup2(saved_, 2);
			close(saved_);
			saved_ = -1;
		}
		std::string text;
		if (FILE *f = fopen(file_, "r"))
		{
			char buf[4096];
			size_t n;
			while ((n = fread(buf, 1, sizeof buf, f)) > 0)
				text.append(buf, n);
			fclose(f);
		}
		return text;
	}
	~StderrCapture() { text(); }

private:
	const char *file_ = "/tmp/stderr.txt";
	int saved_ = -1;
};

size_t count(const std::string &text, const std::string &what)
{
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		++n;
	return n;
}

std::string id(int n)
{
	char text[33];
	snprintf(text, sizeof text, "%032x", n);
	return text;
}
}

class ResumeStoreTest : public BoxTest
{
};

TEST_F(ResumeStoreTest, KeepsTheLastFiftyDiscsAndWritesNoHalfFile)
{
	std::string why;
	{
		ResumeStore store;
		for (int n = 0; n < 55; ++n)
			ASSERT_TRUE(store.remember(id(n), ResumePoint{1 + n % 9, 2, 61.5 + n, n % 8, n % 5 - 1}, &why)) << why;
		// Stopped again: the disc is the newest, so the next one pushes
		// out the oldest other.
		ASSERT_TRUE(store.remember(id(5), ResumePoint{3, 4, 10, -1, 2}, &why)) << why;
		ASSERT_TRUE(store.remember(id(55), ResumePoint{1, 1, 0, -1, -1}, &why)) << why;
	}
	EXPECT_FALSE(exists(std::string(kStore) + ".new"));
	ResumeStore store;  // as the next run of the player reads it
	ResumePoint p;
	for (int n : {0, 4, 6})
		EXPECT_FALSE(store.find(id(n), &p)) << n;
	ASSERT_TRUE(store.find(id(5), &p));
	EXPECT_EQ(p.title, 3);
	EXPECT_EQ(p.chapter, 4);
	EXPECT_DOUBLE_EQ(p.seconds, 10);
	EXPECT_EQ(p.subtitle, 2);
	ASSERT_TRUE(store.find(id(54), &p));
	EXPECT_EQ(p.title, 1 + 54 % 9);
	EXPECT_DOUBLE_EQ(p.seconds, 115.5);
	EXPECT_EQ(p.audio, 54 % 8);
	EXPECT_EQ(p.subtitle, 54 % 5 - 1);
	ASSERT_TRUE(store.forget(id(54), &why)) << why;
	EXPECT_FALSE(ResumeStore().find(id(54), &p));
	EXPECT_TRUE(ResumeStore().find(id(7), &p));
	// Nothing a disc cannot hold is written.
	EXPECT_FALSE(store.remember(id(1), ResumePoint{0, 1, 5, -1, -1}, &why));
	EXPECT_FALSE(store.remember("not a disc", ResumePoint{1, 1, 5, -1, -1}, &why));
}

TEST_F(ResumeStoreTest, ADamagedFileIsIgnoredWithOneLineAndReplaced)
{
	const std::string line = kId + " 2 3 65.000 1 -1\n";
	const struct
	{
		const char *what;
		std::string text;
	} table[] = {
		{"junk", "\x01\x02 not a resume file at all\n"},
		{"cut short", "vobplay resume 1\n" + line + line.substr(0, 20)},
		{"another version", "vobplay resume 2\n" + line},
		{"a damaged line", "vobplay resume 1\n" + kId + " 2 x 65 1 -1\n"},
		{"a number no disc holds", "vobplay resume 1\n" + kId + " 2 3 65 9 -1\n"},
		{"too large", "vobplay resume 1\n" + std::string(20000, '#') + "\n"},
		{"empty", ""},
		{"a folder", ""},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.what);
		system("rm -rf /var/vobplay");
		makeDirs("/var/vobplay");
		if (std::string(row.what) == "a folder")
			makeDirs(kStore);
		else
			writeFile(kStore, row.text);
		StderrCapture err;
		ResumeStore store;
		ResumePoint p;
		EXPECT_FALSE(store.find(kId, &p));
		std::string why;
		bool written = store.remember(id(1), ResumePoint{1, 1, 3, -1, -1}, &why);
		EXPECT_FALSE(store.find(kId, &p));
		std::string said = err.text();
		EXPECT_EQ(count(said, "the resume file /var/vobplay/resume is ignored"), 1u) << said;
		if (std::string(row.what) == "a folder")
		{
			EXPECT_FALSE(written) << "a folder is not replaced";
			continue;
		}
		EXPECT_TRUE(written) << why;
		EXPECT_TRUE(ResumeStore().find(id(1), &p)) << "the next run reads what replaced it";
	}
}

TEST_F(ResumeStoreTest, AStoreThatCannotBeWrittenSaysWhy)
{
	writeFile("/var/vobplay/blocker", "a file where a folder should be");
	ResumeStore store("/var/vobplay/blocker/resume");
	std::string why;
	EXPECT_FALSE(store.remember(kId, ResumePoint{1, 1, 3, -1, -1}, &why));
	EXPECT_NE(why.find("/var/vobplay/blocker/resume"), std::string::npos) << why;
}

TEST_F(ResumeStoreTest, ADiscAndItsCopiesHaveOneIdentity)
{
	const std::string original = disc("resume");
	const std::string other = disc("languages");
	const std::string id = discIdentity(original);
	ASSERT_EQ(id.size(), 32u) << id;
	EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
	system(("rm -rf /tmp/copy && mkdir -p /tmp/copy && cp -a " + original + "/VIDEO_TS /tmp/copy/").c_str());
	EXPECT_EQ(discIdentity("/tmp/copy"), id) << "a copied folder";
	if (system("command -v genisoimage >/dev/null 2>&1") == 0)
	{
		ASSERT_EQ(system("genisoimage -quiet -dvd-video -V FILM -o /tmp/copy.iso /tmp/copy 2>/dev/null"), 0);
		EXPECT_EQ(discIdentity("/tmp/copy.iso"), id) << "an image of it";
	}
	EXPECT_NE(discIdentity(other), id) << "another disc";
	makeDirs("/tmp/nodisc");
	EXPECT_EQ(discIdentity("/tmp/nodisc"), "") << "no disc";
}

// The playback loop in this process, on the resume disc: a 12-second title
// of chapters at 0, 3, 6 and 9 s, English sound at 440 Hz and German at
// 880 Hz.
class ResumePlayback : public BoxTest
{
protected:
	FrameBufferFile fb;
	RemoteControlPipe rc;

	void SetUp() override
	{
		BoxTest::SetUp();
		std::string why;
		ASSERT_TRUE(FrameBufferFile::create("/dev/fb0", &why)) << why;
		ASSERT_TRUE(fb.open("/dev/fb0", &why)) << why;
		ASSERT_TRUE(rc.openForHost("/dev/rc0", &why)) << why;
		rc.drain();
	}

	// One run of the player until EXIT: `during` gets the playback while it
	// plays; returns where EXIT stopped (title 0 when nowhere).
	ResumePoint run(const std::string &path, const std::function<void(Playback &)> &during,
	                const ResumePoint *offer = 0, int offerMs = 6000, SoundSink *sink = 0)
	{
		DiscNavigator nav;
		PictureOutput pictures;
		RemoteControlPipe keys;
		std::string why;
		EXPECT_TRUE(nav.open(path, &why)) << why;
		EXPECT_TRUE(pictures.open("/dev/fb0", &why)) << why;
		EXPECT_TRUE(keys.openForPlayer("/dev/rc0", &why)) << why;
		Playback playback(nav, pictures, keys, sink);
		playback.resumeOfferMs = offerMs;
		if (offer)
			playback.offerResume(*offer);
		int status = -1;
		std::thread player([&] { status = playback.run(); });
		during(playback);
		rc.sendKey("EXIT");
		player.join();
		EXPECT_EQ(status, 0);
		EXPECT_TRUE(playback.exited());
		ResumePoint p;
		if (!playback.stoppedAt(&p))
			p.title = 0;
		return p;
	}
	// The colour in the picture's top left corner, 0 while it is dark.
	uint32_t pictureColour()
	{
		std::vector<uint32_t> pixels;
		fb.copyPicture(pixels);
		uint32_t p = pixels.size() > 40 * 720 + 40 ? pixels[40 * 720 + 40] & 0xffffff : 0;
		return (p >> 16) > 0x80 || (p >> 8 & 0xff) > 0x80 || (p & 0xff) > 0x80 ? p : 0;
	}
	static bool near(uint32_t a, uint32_t b)
	{
		for (int shift = 0; shift <= 16; shift += 8)
			if (abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > 60)
				return false;
		return true;
	}
	// Waits until the title has shown pictures up to `seconds`.
	static bool playedTo(Playback &playback, double seconds)
	{
		auto until = Clock::now() + std::chrono::seconds(20);
		while (Clock::now() < until)
		{
			if (playback.shownSeconds() >= seconds)
				return true;
			pause(0.02);
		}
		return false;
	}
};

TEST_F(ResumePlayback, OkOnTheOfferGoesOnWhereTheFilmStopped)
{
	const std::string path = disc("resume");
	ResumePoint stopped = run(path, [&](Playback &p) {
		ASSERT_TRUE(playedTo(p, 4.0));
		rc.sendKey("GREEN");  // the German sound
		pause(0.3);
	});
	ASSERT_EQ(stopped.title, 1);
	EXPECT_EQ(stopped.chapter, 2);
	EXPECT_GE(stopped.seconds, 3.0);  // the time of the disc's last navigation packet
	EXPECT_LT(stopped.seconds, 7.0);
	EXPECT_EQ(stopped.audio, 1);
	EXPECT_EQ(stopped.subtitle, -1);

	const struct
	{
		const char *what;
		std::vector<std::string> keys;
		int offerMs;
		bool resumed;
	} table[] = {
		{"OK resumes", {"OK"}, 6000, true},
		{"another key plays from the start, and is no move", {"RIGHT"}, 6000, false},
		{"once the offer is gone OK pauses", {"", "OK", "OK"}, 300, false},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.what);
		ResumePoint again = run(path, [&](Playback &p) {
			ASSERT_TRUE(playedTo(p, 0.1));
			for (const std::string &key : row.keys)
			{
				if (key.empty())
					pause(0.5);
				else
					rc.sendKey(key);
			}
			pause(1.0);
		}, &stopped, row.offerMs);
		ASSERT_EQ(again.title, 1);
		if (row.resumed)
		{
			EXPECT_EQ(again.chapter, 2);
			EXPECT_GE(again.seconds, stopped.seconds - 0.5) << "the time in the chapter, not its start";
			EXPECT_LT(again.seconds, stopped.seconds + 3);
			EXPECT_EQ(again.audio, 1) << "the sound the viewer chose";
		}
		else
		{
			EXPECT_EQ(again.chapter, 1);
			EXPECT_LT(again.seconds, 3.0);
			EXPECT_EQ(again.audio, -1);
		}
	}
}

// The player program: EXIT keeps the point in the box's /var, a copy of
// the disc finds it, a film watched to its end forgets it, and a damaged
// file is said once and costs nothing.
class ResumeProgram : public ResumePlayback
{
protected:
	pid_t pid = -1;
	const std::string log = "/tmp/vobplay.log";

	void TearDown() override
	{
		if (pid > 0)
		{
			kill(pid, SIGKILL);
			waitpid(pid, 0, 0);
		}
		ResumePlayback::TearDown();
	}
	void start(const std::string &path)
	{
		pid = fork();
		if (pid == 0)
		{
			int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(out, 1);
			dup2(out, 2);
			execl(VOBPLAY_PROGRAM, "vobplay", path.c_str(), (char *)0);
			_exit(127);
		}
		// Its first picture: the title plays at once.
		auto until = Clock::now() + std::chrono::seconds(15);
		uint32_t first = fb.sequence();
		while (Clock::now() < until && fb.sequence() == first)
			fb.waitForChange(first, 50);
	}
	int finish(double seconds)
	{
		auto until = Clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
		while (Clock::now() < until)
		{
			int status;
			if (waitpid(pid, &status, WNOHANG) == pid)
			{
				pid = -1;
				return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			}
			pause(0.01);
		}
		return -1;
	}
	// The stored point of disc `id`, from the file as another run reads it.
	bool stored(const std::string &id, ResumePoint *p) { return ResumeStore().find(id, p); }
};

TEST_F(ResumeProgram, ExitKeepsThePointAcrossRunsAndCopies)
{
	const std::string path = disc("resume");
	const std::string id = discIdentity(path);
	ASSERT_FALSE(id.empty());
	ResumePoint p;

	start(path);
	pause(3.5);
	rc.sendKey("EXIT");
	ASSERT_EQ(finish(10), 0) << readFile(log);
	ASSERT_TRUE(stored(id, &p)) << readFile(kStore);
	EXPECT_EQ(p.title, 1);
	EXPECT_GE(p.seconds, 2.0);
	const double first = p.seconds;

	// A copy of the disc, another run of the player.
	system(("rm -rf /tmp/copy && mkdir -p /tmp/copy && cp -a " + path + "/VIDEO_TS /tmp/copy/").c_str());
	start("/tmp/copy");
	rc.sendKey("OK");
	pause(1.0);
	rc.sendKey("EXIT");
	ASSERT_EQ(finish(10), 0) << readFile(log);
	ASSERT_TRUE(stored(id, &p));
	EXPECT_GE(p.seconds, first) << "it went on from there";

	// Played to its end: the next run starts from the beginning.
	start(path);
	rc.sendKey("RIGHT");  // no, from the start
	rc.sendKey("4");      // the last chapter, 3 s before the end
	EXPECT_EQ(finish(15), 0) << readFile(log);
	EXPECT_FALSE(stored(id, &p)) << readFile(kStore);
}

TEST_F(ResumeProgram, ADamagedResumeFileNeverKeepsTheFilmFromPlaying)
{
	const std::string path = disc("resume");
	makeDirs("/var/vobplay");
	writeFile(kStore, "vobplay resume 1\n" + discIdentity(path) + " 1 3 7.0 0 -1 and more\n");
	start(path);
	pause(1.5);
	rc.sendKey("EXIT");
	ASSERT_EQ(finish(10), 0) << readFile(log);
	EXPECT_EQ(count(readFile(log), "is ignored"), 1u) << readFile(log);
	ResumePoint p;
	ASSERT_TRUE(ResumeStore().find(discIdentity(path), &p)) << "replaced by a good file";
	EXPECT_LT(p.seconds, 3.0) << "the film played from the start";
}

// Keeps how often the sound's first channel crosses zero, to tell the
// disc's 440 Hz English stream from its 880 Hz German one.
class ToneSink : public SoundSink
{
public:
	void play(const AVFrame *frame, double) override
	{
		if (av_get_packed_sample_fmt((AVSampleFormat)frame->format) != AV_SAMPLE_FMT_FLT &&
		    av_get_packed_sample_fmt((AVSampleFormat)frame->format) != AV_SAMPLE_FMT_S16)
			return;
		bool planar = av_sample_fmt_is_planar((AVSampleFormat)frame->format);
		int step = planar ? 1 : frame->ch_layout.nb_channels;
		bool isFloat = av_get_packed_sample_fmt((AVSampleFormat)frame->format) == AV_SAMPLE_FMT_FLT;
		std::lock_guard<std::mutex> lock(mutex_);
		for (int i = 0; i < frame->nb_samples; ++i)
		{
			double x = isFloat ? ((const float *)frame->data[0])[i * step] : ((const int16_t *)frame->data[0])[i * step];
			if ((x >= 0) != (last_ >= 0))
				++crossings_;
			last_ = x;
		}
		samples_ += frame->nb_samples;
		rate_ = frame->sample_rate;
	}
	bool clock(double *) const override { return false; }
	void pause(bool) override {}
	void flush() override {}
	double frequency()
	{
		std::lock_guard<std::mutex> lock(mutex_);
		return samples_ && rate_ ? crossings_ / 2.0 / ((double)samples_ / rate_) : 0;
	}

private:
	std::mutex mutex_;
	double last_ = 0;
	long crossings_ = 0, samples_ = 0;
	int rate_ = 0;
};

TEST(PlayerSettingsFile, ALanguageOrLocaleNameGivesItsCode)
{
	const struct
	{
		const char *name, *code;
	} table[] = {
		{"de", "de"}, {"DE", "de"}, {"de_DE.UTF-8", "de"}, {"fr-CA", "fr"}, {"de:en", "de"},
		{"C", ""},    {"POSIX", ""}, {"", ""},           {"deu", ""},       {"1x", ""},
	};
	for (const auto &row : table)
		EXPECT_EQ(PlayerSettingsFile::languageCode(row.name), row.code) << row.name;
}

TEST_F(ResumePlayback, TheHostsLanguageChoosesTheMenusAndTheSound)
{
	const std::string settings = PlayerSettingsFile::defaultPath();
	EXPECT_EQ(PlayerSettingsFile::readLanguage(settings), "en") << "no settings: English";
	writeFile(settings, "junk\nlanguage=?\n");
	EXPECT_EQ(PlayerSettingsFile::readLanguage(settings), "en") << "settings not understood: English";
	std::string why;
	ASSERT_TRUE(PlayerSettingsFile::write(settings, "de_DE.UTF-8", &why)) << why;
	EXPECT_EQ(PlayerSettingsFile::readLanguage(settings), "de");

	// German menus first on the disc, then English.
	const std::string languages = disc("languages");
	const struct
	{
		const char *language, *menus;
		uint32_t colour;
		double tone;
	} table[] = {
		{"de", "de", 0xff0000, 880},
		{"en", "en", 0x00ff00, 440},
		{"fr", "en", 0x00ff00, 440},  // none in French: English, not the disc's first
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.language);
		ASSERT_TRUE(PlayerSettingsFile::write(settings, row.language, &why)) << why;
		EXPECT_EQ(menuLanguageFor(languages, row.language), row.menus);
		uint32_t seen = 0;
		ToneSink sink;
		run(languages, [&](Playback &p) {
			auto until = Clock::now() + std::chrono::seconds(15);
			while (Clock::now() < until && (seen = pictureColour()) == 0)
				pause(0.05);
			pause(0.3);
			rc.sendKey("OK");  // the menu's button plays the title
			ASSERT_TRUE(playedTo(p, 2.0));
		}, 0, 6000, &sink);
		EXPECT_TRUE(near(seen, row.colour)) << std::hex << seen;
		EXPECT_NEAR(sink.frequency(), row.tone, 40) << "the title's sound";
	}
}

TEST(ViewersAudio, TheViewersLanguageWhereTheDiscLeftTheChoice)
{
	const struct
	{
		std::vector<int> streams;
		std::vector<std::string> languages;
		int active;
		const char *viewer;
		int expected;
		const char *what;
	} table[] = {
		{{0, 1}, {"en", "de"}, 0, "de", 1, "German where the disc has it"},
		{{0, 1}, {"en", "de"}, 0, "en", 0, "English viewer, English first"},
		{{0, 1}, {"fr", "en"}, 0, "de", 1, "no German: English"},
		{{0, 1}, {"fr", "it"}, 0, "de", 0, "neither: the disc's first"},
		{{0, 1, 2}, {"en", "de", "fr"}, 2, "de", 2, "the disc's own pick stays"},
		{{2, 5}, {"", "de"}, 2, "de", 5, "by the streams' numbers"},
		{{}, {}, -1, "de", -1, "no sound"},
	};
	for (const auto &row : table)
		EXPECT_EQ(audioStreamFor(row.streams, row.languages, row.active, row.viewer), row.expected) << row.what;
}
