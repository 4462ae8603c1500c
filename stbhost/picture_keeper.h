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
// existing regular file: a symbolic link (to whatever it leads), a FIFO, a
// device or a folder is refused and left as it was. Each name's folder is
// opened as the keeper starts and every write goes relative to it, a new
// temporary file renamed over the name; a folder inside the box's folders
// on the PC (the persisted box, the folders it is given writable) is
// opened without following any link, and one reached there through a link
// or ".." is refused: the box may have planted them.
class PictureKeeper
{
public:
	// Starts the keeper; `names`: the files a snapshot may name; `boxes`:
	// the PC's folders the box may write. False with the reason.
	bool start(const std::vector<std::string> &names, const std::vector<std::string> &boxes, std::string *error);
	// Whether the keeper was started.
	bool started() const { return socket_ >= 0; }
	// Has the keeper write a PNG file's bytes at `path`; false with the
	// reason (the keeper's refusal included). Any thread may call it.
	bool write(const std::string &path, const std::string &png, std::string *error);

	// The keeper's own checks and writing, on its side (picture_keeper.cc):
	// the file `name` in the folder `folder` (a descriptor); false with the
	// reason, the name left as it was.
	static bool writeFile(int folder, const std::string &name, const std::string &png, std::string *error);

private:
	int socket_ = -1;
	std::mutex mutex_;
};

#endif
