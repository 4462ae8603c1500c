/*
 * Checks that a slot made by SigC::slot on a SigC::Object stops being called and leaves the signal
 * once its object is deleted.
 */
#include <gtest/gtest.h>

#include "sigc_compat.h"

namespace
{
struct Counter : public SigC::Object
{
	int calls = 0;
	void hit(int n) { calls += n; }
};
}

TEST(SigcCompat, SlotIsDisconnectedWhenItsObjectDies)
{
	SigC::Signal1<void, int> signal;
	Counter survivor;
	auto *doomed = new Counter;
	CONNECT(signal, SigC::slot(*doomed, &Counter::hit));
	CONNECT(signal, SigC::slot(&survivor, &Counter::hit));
	signal(2);
	EXPECT_EQ(doomed->calls, 2);
	delete doomed;
	signal(3);  // must not reach the dead object
	// 2 + 3: the survivor got both emissions.
	EXPECT_EQ(survivor.calls, 5);
	EXPECT_EQ(signal.size(), 1u);
}
