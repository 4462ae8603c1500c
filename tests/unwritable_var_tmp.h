#ifndef TESTS_UNWRITABLE_VAR_TMP_H
#define TESTS_UNWRITABLE_VAR_TMP_H

#include <sys/mount.h>

#include <fstream>
#include <string>

// Makes the box's /var/tmp unusable for new job scripts for the life of
// the object, after placing an old script there: read-only (a read-only
// bind mount) or full (a tiny tmpfs filled up).
class UnwritableVarTmp
{
public:
	enum Kind { ReadOnly, Full };

	UnwritableVarTmp(Kind kind, const std::string &oldScript, const std::string &oldText)
	{
		if (kind == ReadOnly)
		{
			write(oldScript, oldText);
			mounted_ = mount("/var/tmp", "/var/tmp", 0, MS_BIND, 0) == 0 &&
			           mount(0, "/var/tmp", 0, MS_BIND | MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, 0) == 0;
		}
		else
		{
			mounted_ = mount("tmpfs", "/var/tmp", "tmpfs", 0, "size=16k") == 0;
			write(oldScript, oldText);
			std::ofstream filler("/var/tmp/filler", std::ios::binary);
			std::string block(1024, 'f');
			for (int i = 0; i < 64 && filler.write(block.data(), block.size()).flush(); ++i)
				;
		}
	}
	~UnwritableVarTmp()
	{
		if (mounted_)
			umount2("/var/tmp", MNT_DETACH);
	}
	bool ok() const { return mounted_; }

private:
	bool mounted_ = false;
	static void write(const std::string &path, const std::string &text)
	{
		std::ofstream(path) << text;
		chmod(path.c_str(), 0777);
	}
};

#endif
