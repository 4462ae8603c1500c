/*
 * Gives the machine's steady, never-backward clock as fractional seconds.
 */
#include "clock.h"

#include <chrono>

double SteadyClock::now() const
{
	// A double duration keeps the sub-second part instead of truncating it.
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
