#ifndef TESTS_PICTURE_COLOURS_H
#define TESTS_PICTURE_COLOURS_H

#include <stdint.h>

#include <string>
#include <vector>

// What the tests know of the pictures the player draws (720x576,
// 0xRRGGBB): the fixture's test picture at known places, the on-screen
// line and the message of an unplayable disc.
void expectTestPicture(const std::vector<uint32_t> &pixels);
// Whether it shows the test picture, without saying why not.
bool showsTestPicture(const std::vector<uint32_t> &pixels);
bool hasLine(const std::vector<uint32_t> &pixels);
bool hasMessage(const std::vector<uint32_t> &pixels);

// Reads a 720x576 PNG into pixels; false when it is not one.
bool readPicturePng(const std::string &path, std::vector<uint32_t> &pixels);

#endif
