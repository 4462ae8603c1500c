#ifndef PLAYER_AUTHORED_DISC_H
#define PLAYER_AUTHORED_DISC_H

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

// The test disc NAME of fixtures/make_player_discs.sh, authored on first
// use into the build folder (once per build folder).
inline std::string authoredDisc(const std::string &name)
{
	const std::string dest = BUILD_DIR "/player_discs";
	const std::string command = "sh " SOURCE_DIR "/fixtures/make_player_discs.sh " + dest + " " + name + " >/dev/null";
	EXPECT_EQ(system(command.c_str()), 0) << "authoring " << name;
	return dest + "/" + name;
}

#endif
