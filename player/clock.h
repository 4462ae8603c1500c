#ifndef PLAYER_CLOCK_H
#define PLAYER_CLOCK_H

// The time the player paces its pictures and times its line, offer and
// digits by: seconds from any start, never going back. The program reads
// the wall's steady clock; a test moves one of its own, so what the player
// does at each moment is the same on a busy machine and under a sanitizer.
class Clock
{
public:
	virtual ~Clock() = default;
	virtual double now() const = 0;
};

// The steady clock of the machine.
class SteadyClock : public Clock
{
public:
	double now() const override;
};

#endif
