/*
 * Plain value types for pixel geometry: a point, a size, and a rectangle built from four numbers
 * or from a point and a size, with accessors and member-wise equality.
 */
#ifndef HOST_ERECT_H
#define HOST_ERECT_H

// Screen geometry in pixels of the 720x576 TV screen.
struct ePoint
{
	// Members default to zero, so a default point is the origin and a default rectangle is empty.
	int x = 0, y = 0;
	ePoint() = default;
	ePoint(int x, int y) : x(x), y(y) {}
	bool operator==(const ePoint &o) const { return x == o.x && y == o.y; }
};

struct eSize
{
	int w = 0, h = 0;
	eSize() = default;
	eSize(int w, int h) : w(w), h(h) {}
	int width() const { return w; }
	int height() const { return h; }
	bool operator==(const eSize &o) const { return w == o.w && h == o.h; }
};

struct eRect
{
	int x = 0, y = 0, w = 0, h = 0;
	eRect() = default;
	eRect(int x, int y, int w, int h) : x(x), y(y), w(w), h(h) {}
	// Building from topLeft() and size() gives back an equal rectangle.
	eRect(ePoint p, eSize s) : x(p.x), y(p.y), w(s.w), h(s.h) {}
	int left() const { return x; }
	int top() const { return y; }
	int width() const { return w; }
	int height() const { return h; }
	ePoint topLeft() const { return ePoint(x, y); }
	eSize size() const { return eSize(w, h); }
	bool operator==(const eRect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

#endif
