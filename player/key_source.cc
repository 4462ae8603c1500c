/*
 * Serves the remote control pipe's keys to the playback loop, and waits by simply sleeping.
 */
#include "key_source.h"

#include <chrono>
#include <thread>

#include "remote_control_pipe.h"

std::string PipeKeySource::readKey(int ms)
{
	return pipe_.readKey(ms);
}

void PipeKeySource::wait(int ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
