// The PC front-ends: the terminal's key map, pictures of the screen, the
// player and the German catalogue.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "devices.h"
#include "ewindow.h"
#include "harness.h"
#include "hostapp.h"
#include "key_map.h"
#include "keyscript.h"
#ifdef STBHOST_PICTURES
#include <png.h>

#include "picture_png.h"
#include "screen_picture.h"
#endif

namespace
{

// The width and height of a PNG file from its IHDR chunk; 0x0 when it is none.
[[maybe_unused]] std::pair<unsigned, unsigned> pngSize(const std::string &data)
{
	if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || data.compare(12, 4, "IHDR") != 0)
		return {0, 0};
	auto be = [&](size_t at) {
		return (unsigned)(unsigned char)data[at] << 24 | (unsigned)(unsigned char)data[at + 1] << 16 |
		       (unsigned)(unsigned char)data[at + 2] << 8 | (unsigned)(unsigned char)data[at + 3];
	};
	return {be(16), be(20)};
}
}

TEST(TerminalKeyMap, MapsTheKeyboardToTheRemoteControl)
{
	struct Row
	{
		int termKey;
		bool editing, menu;
		KeyAction::Kind kind;
		const char *remote;  // the host key's name, or a typed byte as 'c'
	};
	const Row rows[] = {
		{TermUp, false, false, KeyAction::Remote, "UP"},
		{TermDown, false, false, KeyAction::Remote, "DOWN"},
		{TermLeft, true, false, KeyAction::Remote, "LEFT"},
		{TermRight, false, false, KeyAction::Remote, "RIGHT"},
		{TermEnter, false, false, KeyAction::Remote, "OK"},
		{TermEscape, false, false, KeyAction::Remote, "EXIT"},
		{TermEscape, true, false, KeyAction::Remote, "EXIT"},
		{TermBackspace, false, false, KeyAction::Remote, "EXIT"},
		{TermBackspace, true, false, KeyAction::Remote, "BACKSPACE"},
		{TermF1, false, false, KeyAction::Remote, "RED"},
		{TermF2, false, false, KeyAction::Remote, "GREEN"},
		{TermF3, true, false, KeyAction::Remote, "YELLOW"},
		{TermF4, false, false, KeyAction::Remote, "BLUE"},
		{'r', false, false, KeyAction::Remote, "RED"},
		{'g', false, false, KeyAction::Remote, "GREEN"},
		{'y', false, false, KeyAction::Remote, "YELLOW"},
		{'b', false, false, KeyAction::Remote, "BLUE"},
		{'a', false, false, KeyAction::Remote, "BACKSPACE"},
		{'a', true, false, KeyAction::Text, "'a'"},
		{'7', false, false, KeyAction::Remote, "7"},
		{'r', true, false, KeyAction::Text, "'r'"},
		{'7', true, false, KeyAction::Text, "'7'"},
		{'/', true, false, KeyAction::Text, "'/'"},
		{'q', true, true, KeyAction::Text, "'q'"},
		{'q', false, true, KeyAction::Quit, ""},
		{'q', false, false, KeyAction::None, ""},
		{'x', false, false, KeyAction::None, ""},
		{TermF12, false, false, KeyAction::Snapshot, ""},
		{TermResize, false, false, KeyAction::Redraw, ""},
		{TermOther, false, false, KeyAction::None, ""},
	};
	for (const Row &row : rows)
	{
		KeyContext context;
		context.editing = row.editing;
		context.hostMenu = row.menu;
		KeyAction action = mapTerminalKey(row.termKey, context);
		SCOPED_TRACE("key " + std::to_string(row.termKey) + (row.editing ? " editing" : "") + (row.menu ? " menu" : ""));
		EXPECT_EQ(action.kind, row.kind);
		if (row.kind == KeyAction::Remote)
		{
			EXPECT_EQ(HostApp::keyName(action.key), row.remote);
		}
	}
	EXPECT_LE(std::string(keyHelpLine()).size(), 90u);
	EXPECT_LE(std::string(viewHelpLine()).size(), 80u) << "the default terminal's width";
}

TEST(TerminalKeyMap, ReadsTheRawKeysTheTerminalSendsWhileThePlayerRuns)
{
	struct Row
	{
		std::string bytes;
		bool final;
		std::vector<int> keys;
		std::string left;  // what waits for more
	} rows[] = {
		{"\033[A\033OB\033[C\033OD", false, {TermUp, TermDown, TermRight, TermLeft}, ""},
		{"\r\n\177\b", false, {TermEnter, TermEnter, TermBackspace, TermBackspace}, ""},
		{"\033OP\033[14~\033[24~", false, {TermF1, TermF4, TermF12}, ""},
		{"q7", false, {'q', '7'}, ""},
		{"\033", false, {}, "\033"},          // maybe an arrow on its way
		{"\033", true, {TermEscape}, ""},      // nothing came: the Escape key
		{"\033[2", false, {}, "\033[2"},
		{"\033[2", true, {TermOther}, ""},
		{"\033[99~x", false, {TermOther, 'x'}, ""},
		{"\033x", false, {TermEscape, 'x'}, ""},
	};
	for (Row &row : rows)
	{
		std::string bytes = row.bytes;
		EXPECT_EQ(termKeysFromBytes(bytes, row.final), row.keys) << row.bytes;
		EXPECT_EQ(bytes, row.left) << row.bytes;
	}
}

TEST(KeyScriptSnapshot, ParsesTheStepAndReportsAMissingWriter)
{
	KeyScript script;
	std::string error;
	EXPECT_FALSE(script.parse("snapshot\n", &error));
	EXPECT_NE(error.find("file name"), std::string::npos) << error;
	EXPECT_FALSE(script.parse("snapshot \"a.png\" b\n", &error));

	KeyScript plain;
	ASSERT_TRUE(plain.parse("snapshot \"my picture.png\"\n", &error)) << error;
	plain.step();
	ASSERT_TRUE(plain.failed());
	EXPECT_NE(plain.errors()[0].find("my picture.png"), std::string::npos);
}

class PictureTest : public BoxTest
{
};

TEST_F(PictureTest, KeyScriptSnapshotsAndTheOptionWrite720x576Pngs)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "built without FreeType and libpng";
#else
	writeFile("/tmp/keys", "wait \"Plugins\"\nsnapshot /tmp/menu.png\nsnapshot \"/no/such/folder/x.png\"\n"
	                       "OK\nwait \"Movie List of\"\nEXIT\nwait \"Plugins\"\n");
	int status = 0;
	std::string out = outputOf(std::string(STBHOST_PROGRAM) +
	                           " --keys /tmp/keys --screens /dev/null --snapshot /tmp/last.png 2>&1 </dev/null", &status);
	// The bad snapshot step is reported; the others are written.
	EXPECT_EQ(status, 3) << out;
	EXPECT_NE(out.find("/no/such/folder/x.png"), std::string::npos) << out;
	// The box of the host program is its own: its /tmp is not ours, but
	// --snapshot names a file of the caller's world.
	EXPECT_EQ(pngSize(readFile("/tmp/last.png")), std::make_pair(720u, 576u));
	EXPECT_FALSE(exists("/tmp/last.png.tmp"));
	// So does a key script's absolute name, rather than the box's /tmp
	// that vanishes with the run.
	EXPECT_EQ(pngSize(readFile("/tmp/menu.png")), std::make_pair(720u, 576u));
#endif
}

TEST_F(PictureTest, DrawsCellsInTheirColours)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "built without FreeType and libpng";
#else
	Screen screen;
	screen.at(0, 0).glyph = "A";
	screen.at(1, 0).fg = Colour::Red;
	screen.at(1, 0).bg = Colour::Window;
	screen.at(2, 0).glyph = "┌";
	FILE *out = fopen("/tmp/cells.png", "wb");
	ASSERT_TRUE(out);
	std::string error;
	EXPECT_TRUE(writeScreenPng(screen, out, &error)) << error;
	fclose(out);
	std::string data = readFile("/tmp/cells.png");
	EXPECT_EQ(pngSize(data), std::make_pair(720u, 576u));
	ASSERT_TRUE(saveScreenPng(screen, AT_FDCWD, "/tmp/cells2.png", &error)) << error;
	EXPECT_EQ(readFile("/tmp/cells2.png"), data) << "the same screen gives the same picture";
	EXPECT_FALSE(saveScreenPng(screen, AT_FDCWD, "/no/such/folder/x.png", &error));
	EXPECT_NE(error.find("/no/such/folder/x.png"), std::string::npos) << error;
#endif
}

// A screen has few colours and is sent indexed; a film has many and is
// sent in full colour. Either way the pixels come back exactly.
TEST_F(PictureTest, EncodesFewColoursIndexedAndManyInFullColourWithoutLoss)
{
#ifndef STBHOST_PICTURES
	GTEST_SKIP() << "built without FreeType and libpng";
#else
	Screen screen;
	screen.at(3, 2).glyph = "M";
	screen.at(4, 2).glyph = "ä";
	screen.at(5, 2).bg = Colour::Highlight;
	std::vector<uint32_t> drawn, film(Screen::width * Screen::height);
	std::string error;
	ASSERT_TRUE(drawScreenPicture(screen, drawn, &error)) << error;
	for (int y = 0; y < Screen::height; ++y)
		for (int x = 0; x < Screen::width; ++x)
		{
			film[y * Screen::width + x] = (uint32_t)(x & 0xff) << 16 | (uint32_t)(y & 0xff) << 8 | ((x ^ y) & 0xff);
		}
	struct Case { const char *what; const std::vector<uint32_t> &pixels; int colourType; };
	for (const Case &c : {Case{"screen", drawn, PNG_COLOR_TYPE_PALETTE}, Case{"film", film, PNG_COLOR_TYPE_RGB}})
	{
		std::string png;
		ASSERT_TRUE(encodePicturePng(c.pixels, &png, &error)) << error;
		ASSERT_GT(png.size(), 25u);
		EXPECT_EQ((unsigned char)png[25], c.colourType) << c.what;
		png_image image{};
		image.version = PNG_IMAGE_VERSION;
		ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << c.what;
		image.format = PNG_FORMAT_RGB;
		std::vector<unsigned char> back(PNG_IMAGE_SIZE(image));
		ASSERT_TRUE(png_image_finish_read(&image, 0, back.data(), 0, 0)) << c.what;
		EXPECT_EQ(image.width, (unsigned)Screen::width);
		std::vector<uint32_t> pixels;
		for (size_t i = 0; i + 2 < back.size(); i += 3)
			pixels.push_back((uint32_t)back[i] << 16 | (uint32_t)back[i + 1] << 8 | back[i + 2]);
		EXPECT_TRUE(pixels == c.pixels) << c.what << ": the pixels changed";
	}
	std::string wrongSize;
	EXPECT_FALSE(encodePicturePng(std::vector<uint32_t>(10), &wrongSize, &error)) << "not 720x576";
#endif
}

TEST_F(PictureTest, GermanCatalogueTranslatesThePluginsAndLeavesTheRest)
{
#ifndef HAVE_CATALOGUE
	GTEST_SKIP() << "built without msgfmt";
#else
	writeFile("/tmp/keys", "wait \"Plugins\"\nOK\nwait \"Movora 0.51\"\nBLUE\n"
	                       "wait \"Brenngeschw.:\"\nEXIT\nwait \"Movora 0.51\"\nEXIT\nwait \"Plugins\"\nEXIT\n");
	int status = -1;
	std::string out = outputOf(std::string(STBHOST_PROGRAM) + " --lang de --keys /tmp/keys 2>/dev/null </dev/null",
	                           &status);
	EXPECT_NE(out.find("Mit hoch/runter einen Film wählen, OK spielt ihn ab"), std::string::npos) << out;
	EXPECT_NE(out.find("Brenngeschw.:"), std::string::npos) << out;
	EXPECT_NE(out.find("Gerät Ihres DVD-Brenners:"), std::string::npos) << out;
	// Untranslated: the window title and the button captions.
	EXPECT_NE(out.find("Movora 0.51"), std::string::npos);
	EXPECT_NE(out.find("Save and Close"), std::string::npos);
	EXPECT_NE(out.find("Burn DVD"), std::string::npos);
	EXPECT_EQ(out.find("Burnspeed"), std::string::npos);
	EXPECT_EQ(status, 0) << out;
#endif
}

namespace
{
// A front-end that writes down what the host tells it, and what the host
// says of the screen's holder at that moment.
struct RecordingFrontEnd : FrontEnd
{
	std::vector<std::string> told;
	void redrawn(const Screen &) override { told.push_back("redrawn"); }
	void handedOver() override { told.push_back(std::string("over, player holds: ") + holds()); }
	void handedBack() override { told.push_back(std::string("back, player holds: ") + holds()); }
	static const char *holds() { return HostApp::getInstance()->playerHoldsScreen() ? "yes" : "no"; }
};
}

// Front-ends are objects the host tells, each of them, of every redraw and
// of the screen passing to the player and back; whether the player holds it
// is the host's one answer, right as they are told, and no redraw reaches
// them meanwhile.
TEST_F(BoxTest, EveryFrontEndIsToldOfRedrawsAndOfTheHandOver)
{
	HostApp *host = HostApp::getInstance();
	RecordingFrontEnd terminal, page;
	host->addFrontEnd(&terminal);
	host->addFrontEnd(&page);
	host->invalidate();
	host->idle();
	EXPECT_FALSE(host->playerHoldsScreen());
	fbClass::getInstance()->lock();
	EXPECT_TRUE(host->playerHoldsScreen());
	host->invalidate();
	host->idle();
	fbClass::getInstance()->lock();  // a second lock hands nothing over again
	fbClass::getInstance()->unlock();
	EXPECT_TRUE(host->playerHoldsScreen());
	fbClass::getInstance()->unlock();
	EXPECT_FALSE(host->playerHoldsScreen());
	host->idle();
	host->removeFrontEnd(&page);
	host->invalidate();
	host->idle();
	host->removeFrontEnd(&terminal);
	const std::vector<std::string> both = {"redrawn", "over, player holds: yes", "back, player holds: no", "redrawn"};
	EXPECT_EQ(page.told, both);
	std::vector<std::string> first = both;
	first.push_back("redrawn");
	EXPECT_EQ(terminal.told, first) << "the one still registered";
}
