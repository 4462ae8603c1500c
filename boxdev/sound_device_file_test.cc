#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <thread>
#include <vector>

#include "harness.h"
#include "sound_device_file.h"

namespace
{
class SoundDevice : public BoxTest
{
protected:
	SoundDeviceFile writer, reader;
	void SetUp() override
	{
		BoxTest::SetUp();
		std::string why;
		ASSERT_TRUE(SoundDeviceFile::create("/tmp/dsp", &why)) << why;
		ASSERT_TRUE(writer.open("/tmp/dsp", &why)) << why;
		ASSERT_TRUE(reader.open("/tmp/dsp", &why)) << why;
	}
	// `frames` frames whose samples count up from `first`.
	static std::vector<int16_t> ramp(size_t frames, int first)
	{
		std::vector<int16_t> s(frames * 2);
		for (size_t i = 0; i < frames; ++i)
			s[2 * i] = s[2 * i + 1] = (int16_t)(first + i);
		return s;
	}
};
}

TEST_F(SoundDevice, RefusesWhatIsNoSoundDevice)
{
	writeFile("/tmp/small", "STBSND1");
	writeFile("/tmp/big", std::string(8192 + SoundDeviceFile::capacity * 4, 'x'));
	SoundDeviceFile dsp;
	std::string why;
	for (const char *path : {"/tmp/none", "/tmp/small", "/tmp/big"})
	{
		EXPECT_FALSE(dsp.open(path, &why)) << path;
		EXPECT_NE(why.find(path), std::string::npos) << why;
		EXPECT_FALSE(dsp.isOpen());
	}
}

TEST_F(SoundDevice, TheReaderGetsEverySampleInOrderAcrossTheRingsEnd)
{
	// Blocks of 1000 frames, read in pieces of 700, until well past the end
	// of the ring, with the reader playing so that the writer waits for it.
	const size_t blocks = SoundDeviceFile::capacity / 1000 * 3;
	reader.setHeard(0);
	std::atomic<bool> written{false};
	std::thread play([&] {
		for (size_t b = 0; b < blocks; ++b)
		{
			std::vector<int16_t> s = ramp(1000, (int)(b * 1000 % 30000));
			writer.write(s.data(), 1000, b / 48.0, 5000);
		}
		written = true;
	});
	// Each sample is checked against the frame it was read from, and the
	// loop ends once the writer is done and everything is read, so that a
	// reader starved by a busy machine (the writer then stops waiting for
	// it) shows as skipped frames, never as a hang.
	std::vector<int16_t> got(700 * 2);
	size_t taken = 0, wrong = 0;
	while (!written || reader.readPosition() != writer.writePosition())
	{
		reader.setHeard(0);
		size_t n = reader.read(got.data(), 700, 100);
		const size_t first = reader.readPosition() - n;
		for (size_t i = 0; i < n; ++i)
		{
			const size_t f = first + i;
			const int16_t want = (int16_t)(f / 1000 * 1000 % 30000 + f % 1000);
			wrong += got[2 * i] != want || got[2 * i + 1] != want;
		}
		taken += n;
	}
	play.join();
	EXPECT_EQ(wrong, 0u);
	EXPECT_EQ(reader.readPosition(), blocks * 1000);
	EXPECT_EQ(taken, blocks * 1000) << "frames were skipped";
}

TEST_F(SoundDevice, FlushPauseAndOverrunSkipWhatMustNotBeHeard)
{
	std::vector<int16_t> out(4096 * 2);
	std::vector<int16_t> a = ramp(100, 0), b = ramp(100, 1000);
	writer.write(a.data(), 100, 0.0, 0);
	writer.flush();
	writer.write(b.data(), 100, 5.0, 0);
	ASSERT_EQ(reader.read(out.data(), 4096, 0), 100u) << "the flushed block is skipped";
	EXPECT_EQ(out[0], 1000);

	writer.setPaused(true);
	writer.write(a.data(), 100, 6.0, 0);
	EXPECT_EQ(reader.read(out.data(), 4096, 0), 0u) << "nothing is taken while held";
	// A reader that loops over read() sleeps through a pause, and wakes
	// as the viewer resumes.
	auto began = std::chrono::steady_clock::now();
	EXPECT_EQ(reader.read(out.data(), 4096, 150), 0u);
	EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(100)) << "a held reader waits, never spins";
	std::thread resume([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		writer.setPaused(false);
	});
	began = std::chrono::steady_clock::now();
	EXPECT_EQ(reader.read(out.data(), 4096, 5000), 100u) << "resuming wakes the reader";
	EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
	resume.join();

	// No reader plays: the writer never waits, and a reader that comes
	// back a ring and more behind starts at recent sound.
	std::vector<int16_t> big = ramp(SoundDeviceFile::capacity, 0);
	writer.write(big.data(), SoundDeviceFile::capacity, 7.0, 1000);
	writer.write(a.data(), 100, 9.0, 1000);
	size_t n = reader.read(out.data(), 4096, 0);
	EXPECT_EQ(n, 4096u);
	EXPECT_GT(reader.readPosition(), writer.writePosition() - SoundDeviceFile::capacity);
}

TEST_F(SoundDevice, TheClockIsTheFilmTimeOfWhatIsHeard)
{
	double t = -1;
	std::vector<int16_t> s = ramp(4800, 0);
	writer.write(s.data(), 4800, 10.0, 0);  // 10.0 .. 10.1 s
	writer.write(s.data(), 4800, 20.0, 0);  // a jump in the film: 20.0 .. 20.1 s
	EXPECT_FALSE(writer.clock(&t)) << "no reader plays";

	std::vector<int16_t> out(7200 * 2);
	reader.read(out.data(), 7200, 0);
	reader.setHeard(2400);  // the card still holds 2400 frames: 4800 is heard
	ASSERT_TRUE(writer.clock(&t));
	EXPECT_NEAR(t, 20.0, 0.11);
	EXPECT_GE(t, 20.0);
	ASSERT_TRUE(reader.timeAt(2400, &t));
	EXPECT_DOUBLE_EQ(t, 10.05);

	writer.setPaused(true);
	EXPECT_FALSE(writer.clock(&t)) << "held";
	writer.setPaused(false);
	writer.flush();
	EXPECT_FALSE(writer.clock(&t)) << "what is heard was flushed";
	reader.stopHearing();
	EXPECT_FALSE(writer.clock(&t));
}
