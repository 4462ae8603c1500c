#ifndef HOST_GUI_TEST_H
#define HOST_GUI_TEST_H

// A small fixture for the toolkit's tests: the journal of this process
// starts empty, and a key script can drive a modal body.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "hostapp.h"
#include "journal.h"

class GuiTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Journal::clear();
		ASSERT_TRUE(HostApp::getInstance()->windows().empty());
	}
	void TearDown() override
	{
		HostApp::getInstance()->setKeyScript(0);
		EXPECT_TRUE(HostApp::getInstance()->windows().empty()) << "a test left a window shown";
	}

	// Runs body with the script lines feeding keys; the script's errors
	// (empty when it ran cleanly) are returned through `errors`, else each
	// one fails the test.
	void drive(const std::vector<std::string> &lines, const std::function<void()> &body,
	           std::vector<std::string> *errors = 0)
	{
		std::vector<std::string> found = runKeyScript(lines, body);
		if (errors)
			*errors = found;
		else
			EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
	}

	// The journal lines of this process that start with one of the words.
	static std::vector<std::string> journalOf(const std::vector<std::string> &starts)
	{
		std::vector<std::string> out;
		for (const std::string &line : Journal::lines())
			for (const std::string &s : starts)
				if (line.compare(0, s.size(), s) == 0)
				{
					out.push_back(line);
					break;
				}
		return out;
	}
};

#endif
