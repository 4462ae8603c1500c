#ifndef TESTS_LISTENING_CARD_H
#define TESTS_LISTENING_CARD_H

// A stand-in for the host's sound card: on a thread of its own it takes
// the box's sound device's sound at the pace a card plays it, in 10 ms
// periods with a fixed latency (what the card still holds), says what is
// heard with setHeard as the terminal's reader does, and keeps the left
// channel of everything it took. Header-only: the tests and the player's
// bench use it.

#include <math.h>
#include <stdint.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound_device_file.h"

class ListeningCard
{
public:
	static const int periodFrames = SoundDeviceFile::rate / 100;

	// Starts listening to the device at `path`; `latencyFrames` is how
	// far behind what it took the viewer hears. isOpen() tells.
	explicit ListeningCard(const std::string &path, uint32_t latencyFrames = periodFrames * 4)
		: latency_(latencyFrames)
	{
		if (!device_.open(path, &error))
			return;
		thread_ = std::thread([this] { listen(); });
	}
	~ListeningCard() { stop(); }

	bool isOpen() const { return device_.isOpen(); }
	std::string error;

	// Stops listening (the player goes by the wall clock again).
	void stop()
	{
		done_ = true;
		if (thread_.joinable())
			thread_.join();
		if (device_.isOpen())
			device_.stopHearing();
	}

	// The frames taken so far.
	size_t frames() const
	{
		std::lock_guard<std::mutex> lock(mutex_);
		return left_.size();
	}
	// The left channel taken so far, from frame `from` on.
	std::vector<float> samples(size_t from = 0) const
	{
		std::lock_guard<std::mutex> lock(mutex_);
		return std::vector<float>(left_.begin() + (long)std::min(from, left_.size()), left_.end());
	}
	// The film time being heard now, as the player's clock sees it.
	bool heard(double *seconds) const { return device_.clock(seconds); }

	// The strongest frequency (Hz, 10 Hz steps from 100 Hz to 2 kHz) in
	// `x` at 48 kHz, by Goertzel's filter; 0 for silence or too little.
	static int dominantFrequency(const std::vector<float> &x)
	{
		if (x.size() < (size_t)SoundDeviceFile::rate / 10)
			return 0;
		int best = 0;
		double bestPower = 1e-6 * x.size();
		for (int f = 100; f <= 2000; f += 10)
		{
			double w = 2 * M_PI * f / SoundDeviceFile::rate, c = 2 * cos(w), a = 0, b = 0;
			for (float v : x)
			{
				double y = v + c * a - b;
				b = a;
				a = y;
			}
			double power = (a * a + b * b - c * a * b) / x.size();
			if (power > bestPower)
			{
				bestPower = power;
				best = f;
			}
		}
		return best;
	}

private:
	SoundDeviceFile device_;
	uint32_t latency_;
	std::atomic<bool> done_{false};
	std::thread thread_;
	mutable std::mutex mutex_;
	std::vector<float> left_;

	void listen()
	{
		using Clock = std::chrono::steady_clock;
		std::vector<int16_t> period((size_t)periodFrames * SoundDeviceFile::channels);
		auto due = Clock::now();
		while (!done_)
		{
			// A card asks for a period whether or not there is sound; what
			// is missing it plays as silence.
			const size_t n = device_.read(period.data(), periodFrames, 0);
			{
				std::lock_guard<std::mutex> lock(mutex_);
				for (size_t i = 0; i < n; ++i)
					left_.push_back(period[i * SoundDeviceFile::channels] / 32768.0f);
			}
			device_.setHeard(latency_);
			due += std::chrono::milliseconds(10);
			std::this_thread::sleep_until(due);
		}
	}
};

#endif
