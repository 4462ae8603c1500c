#ifndef STBHOST_QR_CODE_H
#define STBHOST_QR_CODE_H

#include <stdint.h>

#include <string>
#include <vector>

// The page's address as a QR code, which a phone's camera opens.

// Rows of modules, true for dark, the quiet zone of 4 light modules around
// included; empty where this host was built without libqrencode or the
// text does not fit one.
using QrModules = std::vector<std::vector<bool>>;
QrModules qrModules(const std::string &text);

// For a terminal: two rows of modules a line in half blocks (upper dark ▀,
// lower dark ▄, both █, neither a space), drawn black on white whatever
// the terminal's own colours, since a camera reads dark on light.
std::string qrForTerminal(const QrModules &modules);

// As a picture of `width` x `height` pixels (0xRRGGBB, row after row, as
// picture_png.h takes them): black modules on white, as large as fit,
// centred.
std::vector<uint32_t> qrPicture(const QrModules &modules, int width, int height);

#endif
