#include "edebug.h"

#include <string>

#include <gtest/gtest.h>

#include "journal.h"

// A log line is formatted on the stack when it fits and in full when it
// does not: the lengths on either side of the stack's size arrive whole,
// made safe, without their trailing newlines.
TEST(EDebug, LinesOfEveryLengthArriveWhole)
{
	for (size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 4000u})
	{
		Journal::clear();
		std::string text(length, 'x');
		if (length > 2)
			text[length / 2] = '\x1b';
		eDebug("%s\n", text.c_str());
		std::string expected = text;
		if (length > 2)
			expected.replace(length / 2, 1, "^[");
		ASSERT_EQ(Journal::lines().size(), 1u) << length;
		EXPECT_EQ(Journal::lines()[0], "debug " + expected) << length;
	}
}
