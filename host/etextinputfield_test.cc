/*
 * Drives the text field by keys: editing at the cursor, restoring on EXIT, moving over multi-byte
 * characters, ending the edit when the focus moves, and the byte limit.
 */
#include "etextinputfield.h"

#include <gtest/gtest.h>

#include "ewindow.h"
#include "gui_test.h"

using eTextInputFieldTest = GuiTest;

TEST_F(eTextInputFieldTest, EditsAtTheCursorAndExitRestores)
{
	eWindow w;
	w.setText("Edit");
	w.cresize(eSize(320, 64));
	eTextInputField *field = new eTextInputField(&w);
	field->resize(eSize(320, 16));
	field->setText("abc");
	int result = 0;
	// From abc: OK, "de" and LEFT put the cursor before e, so X gives abcdXe. In the last edit, 5
	// gives abcdXe5, two BACKSPACEs give abcdX, LEFT LEFT RIGHT leave the cursor after d, and
	// BACKSPACE removes d, giving abcX.
	drive({
		      "OK", "text \"de\"", "LEFT", "text \"X\"", "OK",     // abcdXe
		      "OK", "text \"zz\"", "EXIT",                          // edit dropped, window stays
		      "5",                                                  // not editing: unused
		      "OK", "5", "BACKSPACE", "BACKSPACE", "LEFT", "LEFT", "RIGHT", "BACKSPACE", "OK", // abcX
		      "EXIT",
	      },
	      [&] {
		      w.show();
		      result = w.exec();
		      w.hide();
	      });
	EXPECT_EQ("abcX", field->getText());
	EXPECT_FALSE(field->isEditing());
	EXPECT_EQ(-1, result);
}

TEST_F(eTextInputFieldTest, CursorMovesOverWholeCharacters)
{
	eWindow w;
	eTextInputField *field = new eTextInputField(&w);
	field->setText("a\xc3\xa4");
	w.setFocus(field);
	// OK puts the cursor after the two-byte ä, and LEFT steps back over both bytes. x goes in
	// between a and ä, RIGHT steps over ä, and BACKSPACE deletes ä whole.
	for (int k : {(int)KEY_OK, (int)KEY_LEFT, (int)'x', (int)KEY_RIGHT, (int)KEY_BACKSPACE, (int)KEY_OK})
		EXPECT_EQ(1, field->keyDown(k));
	EXPECT_EQ("ax", field->getText());
}

TEST_F(eTextInputFieldTest, LosingTheFocusEndsTheEdit)
{
	eWindow w;
	eTextInputField *field = new eTextInputField(&w);
	eTextInputField *other = new eTextInputField(&w);
	w.setFocus(field);
	field->keyDown(KEY_OK);
	field->keyDown('q');
	EXPECT_EQ(1, field->keyDown(KEY_DOWN)); // swallowed while editing
	// Moving the focus sends lostFocus, which ends the edit and keeps the typed q; after that,
	// DOWN is left to the window and returns 0.
	w.setFocus(other);
	EXPECT_FALSE(field->isEditing());
	EXPECT_EQ("q", field->getText());
	EXPECT_EQ(0, field->keyDown(KEY_DOWN));
}

// Typing stops at maxLength bytes, and a character that does not fit whole
// is left out whole; deleting makes room again.
TEST_F(eTextInputFieldTest, TypingStopsAtTheMaximumLength)
{
	eWindow w;
	eTextInputField *field = new eTextInputField(&w);
	field->setText(std::string(eTextInputField::maxLength - 1, 'a'));
	w.setFocus(field);
	field->keyDown(KEY_OK);
	// With 4095 bytes, 0xc3 needs two, so it and its continuation byte are dropped. b fits as byte
	// 4096, c does not, and the next ä is dropped whole.
	for (int k : {0xc3, 0xa4, (int)'b', (int)'c', 0xc3, 0xa4})  // "ä" needs 2 bytes, 1 is left
		EXPECT_EQ(1, field->keyDown(k)) << "swallowed, not left to the window";
	EXPECT_EQ(std::string(eTextInputField::maxLength - 1, 'a') + "b", field->getText());
	// Two BACKSPACEs remove b and one a, leaving 4094 bytes, so the two-byte ä now fits exactly.
	field->keyDown(KEY_BACKSPACE);
	field->keyDown(KEY_BACKSPACE);
	field->keyDown(0xc3);
	field->keyDown(0xa4);
	field->keyDown(KEY_OK);
	EXPECT_EQ(std::string(eTextInputField::maxLength - 2, 'a') + "\xc3\xa4", field->getText());
}
