/*
 * Maps the screen model's named colours to fixed RGB values, finds the nearest cell of the xterm
 * 256-colour cube, picks the colours a cell is drawn in, and recognises the frame-line glyphs.
 */
#include "palette.h"

Rgb paletteColour(Colour colour)
{
	switch (colour)
	{
	case Colour::Background: return {10, 14, 28};
	case Colour::Window: return {22, 42, 88};
	case Colour::Title: return {255, 214, 102};
	case Colour::Text: return {236, 236, 236};
	case Colour::Frame: return {120, 160, 224};
	case Colour::Highlight: return {46, 110, 190};
	case Colour::Red: return {204, 40, 40};
	case Colour::Green: return {40, 160, 64};
	case Colour::Yellow: return {224, 192, 32};
	case Colour::Blue: return {48, 96, 232};
	case Colour::Dim: return {140, 140, 150};
	}
	// A value outside the listed enumerators falls through the switch to magenta.
	return {255, 0, 255};
}

int xtermCubeColour(Rgb rgb)
{
	// The cube's levels are 0, 95, 135, 175, 215, 255: each value goes to
	// the nearest.
	auto level = [](unsigned char v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
	// For example, Title {255, 214, 102} gives levels 5, 4 and 1, so index 16 + 180 + 24 + 1 =
	// 221.
	return 16 + 36 * level(rgb.r) + 6 * level(rgb.g) + level(rgb.b);
}

void cellColours(const Cell &cell, Colour &fg, Colour &bg)
{
	fg = cell.fg;
	bg = cell.bg;
	// Only the foreground decides; for these four colours the cell's own background is dropped.
	switch (cell.fg)
	{
	case Colour::Red:
	case Colour::Blue:
		bg = cell.fg;
		fg = Colour::Text;
		break;
	case Colour::Green:
	case Colour::Yellow:
		bg = cell.fg;
		fg = Colour::Background;
		break;
	default:
		break;
	}
}

bool isFrameGlyph(const std::string &glyph)
{
	return glyph == "─" || glyph == "│" || glyph == "┌" || glyph == "┐" || glyph == "└" || glyph == "┘";
}
