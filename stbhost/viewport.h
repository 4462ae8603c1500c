#ifndef STBHOST_VIEWPORT_H
#define STBHOST_VIEWPORT_H

#include "screen.h"

// The part of the TV screen that a terminal smaller than it shows. The
// view keeps its place while the focus (the focused widget) stays in
// sight and moves just enough to bring it back when it leaves; a window
// that fits is kept whole in sight, and other windows are shown from
// their top. The cut flags tell which sides of the
// drawn windows lie outside the view.
class Viewport
{
public:
	// Places a view of at most `cols` x `rows` cells on the screen, from
	// where the last one was. The focus is the highlighted cells within the
	// focused widget `focus` (absolute pixels), else the whole widget; with
	// no widget (an empty rectangle), every highlighted cell. A side at
	// least as large as the screen shows all of it.
	void follow(const Screen &screen, int cols, int rows, const eRect &focus = eRect());

	// Moves the view `rows` rows down (up when negative) within the screen,
	// for what the focus never reaches (a window's buttons below a list
	// that holds the focus). The view stays there until the focus moves or
	// another window is drawn; then it follows the focus again.
	void pan(int rows);

	int left() const { return left_; }
	int top() const { return top_; }
	int cols() const { return cols_; }
	int rows() const { return rows_; }
	bool cutLeft() const { return cutLeft_; }
	bool cutRight() const { return cutRight_; }
	bool cutTop() const { return cutTop_; }
	bool cutBottom() const { return cutBottom_; }

	// One axis: the start of a view of `view` cells on `length` cells,
	// from `origin` (negative: none yet, start at the content), for drawn cells [c0, c1) and the
	// focus [f0, f1) (empty when f1 <= f0). The focus wins over the
	// content, the start of either over its end; the result lies in
	// [0, length - view], or is 0 when the view covers the length.
	static int place(int origin, int length, int view, int c0, int c1, int f0, int f1);

private:
	int left_ = -1, top_ = -1, cols_ = 0, rows_ = 0;
	int content_[4] = {-1, -1, -1, -1};  // the drawn cells' columns and rows
	int focus_[4] = {-1, -1, -1, -1};    // the focus's columns and rows
	bool held_ = false;                  // panned by hand, focus unmoved
	bool cutLeft_ = false, cutRight_ = false, cutTop_ = false, cutBottom_ = false;
};

#endif
