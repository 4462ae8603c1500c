#ifndef STBHOST_PICTURE_KEEPER_H
#define STBHOST_PICTURE_KEEPER_H

#include <mutex>
#include <string>
#include <vector>

// The pictures the host writes on the PC (--snapshot, a key script's
// `snapshot FILE`, F12's stbhost-N.png) are written by a small process that
// stays outside the box: the host inside holds no descriptor of the PC's
// file system, so nothing in the box can reach one through it. The keeper
// is started before the host enters the box, in the folder the host was
// started in (relative names stay relative to it), and ends when the host
// does. It writes only the names it was given at its start and F12's
// stbhost-N.png there, only a PNG, and only as a new file or over an
// existing regular file (a symbolic link to one included): a FIFO, a
// device, a folder or a link to one of them is refused and left as it was.
class PictureKeeper
{
public:
	// Starts the keeper; `names`: the files a snapshot may name. False
	// with the reason.
	bool start(const std::vector<std::string> &names, std::string *error);
	// Whether the keeper was started.
	bool started() const { return socket_ >= 0; }
	// Has the keeper write a PNG file's bytes at `path`; false with the
	// reason (the keeper's refusal included). Any thread may call it.
	bool write(const std::string &path, const std::string &png, std::string *error);

	// The keeper's own checks and writing, on its side (picture_keeper.cc):
	// false with the reason, the target left as it was.
	static bool writeFile(const std::string &path, const std::string &png, std::string *error);

private:
	int socket_ = -1;
	std::mutex mutex_;
};

#endif
