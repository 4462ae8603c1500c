#include "viewport.h"

#include <algorithm>

int Viewport::place(int origin, int length, int view, int c0, int c1, int f0, int f1)
{
	if (view >= length)
		return 0;
	// The first view starts where the windows start: their titles.
	int o = origin >= 0 ? origin : c1 > c0 ? c0 : 0;
	// A window that fits stays whole in sight.
	if (c1 > c0 && c1 - c0 <= view)
		o = std::max(std::min(o, c0), c1 - view);
	if (f1 > f0)
	{
		if (f1 > o + view)
			o = f1 - view;
		if (f0 < o)
			o = f0;
	}
	return std::max(0, std::min(o, length - view));
}

void Viewport::follow(const Screen &screen, int cols, int rows, const eRect &focus)
{
	cols_ = std::max(0, std::min(cols, (int)Screen::cols));
	rows_ = std::max(0, std::min(rows, (int)Screen::rows));
	// The focused widget in cells; none: the whole screen, where only the
	// highlighted cells tell the focus.
	bool widget = focus.w > 0 && focus.h > 0;
	int wc0 = widget ? std::max(0, focus.x / Screen::cellWidth) : 0;
	int wc1 = widget ? std::min((int)Screen::cols, (focus.x + focus.w + Screen::cellWidth - 1) / Screen::cellWidth) : 0;
	int wr0 = widget ? std::max(0, focus.y / Screen::cellHeight) : 0;
	int wr1 = widget ? std::min((int)Screen::rows, (focus.y + focus.h + Screen::cellHeight - 1) / Screen::cellHeight) : 0;
	// What is drawn (the windows, on the background), and the highlighted
	// cells of the focus (a list's current row, a field's cursor).
	int c0 = Screen::cols, c1 = 0, r0 = Screen::rows, r1 = 0;
	int fc0 = Screen::cols, fc1 = 0, fr0 = Screen::rows, fr1 = 0;
	for (int r = 0; r < Screen::rows; ++r)
		for (int c = 0; c < Screen::cols; ++c)
		{
			const Cell &cell = screen.at(c, r);
			if (cell.bg == Colour::Background)
				continue;
			c0 = std::min(c0, c), c1 = std::max(c1, c + 1);
			r0 = std::min(r0, r), r1 = std::max(r1, r + 1);
			bool inWidget = !widget || (c >= wc0 && c < wc1 && r >= wr0 && r < wr1);
			if (cell.bg == Colour::Highlight && inWidget)
			{
				fc0 = std::min(fc0, c), fc1 = std::max(fc1, c + 1);
				fr0 = std::min(fr0, r), fr1 = std::max(fr1, r + 1);
			}
		}
	if (widget && fc1 <= fc0)
		fc0 = wc0, fc1 = wc1, fr0 = wr0, fr1 = wr1;
	// Other windows: the view starts afresh, at their top.
	if (c0 != content_[0] || c1 != content_[1] || r0 != content_[2] || r1 != content_[3])
		left_ = top_ = -1, held_ = false;
	if (fc0 != focus_[0] || fc1 != focus_[1] || fr0 != focus_[2] || fr1 != focus_[3])
		held_ = false;
	content_[0] = c0, content_[1] = c1, content_[2] = r0, content_[3] = r1;
	focus_[0] = fc0, focus_[1] = fc1, focus_[2] = fr0, focus_[3] = fr1;
	left_ = place(left_, Screen::cols, cols_, c0, c1, fc0, fc1);
	if (held_)
		top_ = std::max(0, std::min(top_, Screen::rows - rows_));
	else
		top_ = place(top_, Screen::rows, rows_, r0, r1, fr0, fr1);
	cutLeft_ = c1 > c0 && c0 < left_;
	cutRight_ = c1 > c0 && c1 > left_ + cols_;
	cutTop_ = r1 > r0 && r0 < top_;
	cutBottom_ = r1 > r0 && r1 > top_ + rows_;
}

void Viewport::pan(int rows)
{
	if (top_ < 0 || rows_ >= Screen::rows)
		return;
	// Within the drawn windows, as far as they go beyond the view.
	const int first = std::min(content_[2], top_), last = std::max(content_[3] - rows_, top_);
	top_ = std::max(first, std::min(top_ + rows, last));
	held_ = true;
	cutTop_ = content_[3] > content_[2] && content_[2] < top_;
	cutBottom_ = content_[3] > content_[2] && content_[3] > top_ + rows_;
}
