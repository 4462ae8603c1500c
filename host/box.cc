#include "box.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <dirent.h>
#include <fnmatch.h>
#include <ftw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "box_filter.h"
#include "edebug.h"
#include "frame_buffer_file.h"
#include "remote_control_pipe.h"
#include "sound_device_file.h"

namespace
{
bool entered = false;
bool locked = false;
bool filtered = false;

// Started by the machine's root, the box's root is this user outside it
// (nobody): an escape from the box would gain nothing. Otherwise it is the
// caller, the only user an unprivileged caller may map.
constexpr uid_t kBoxOwner = 65534;
// Whether the box is built by the machine's root (in the machine's own
// user namespace), which then hands the box's own files to kBoxOwner.
bool rootBuilds = false;
// A user namespace that maps 0 to kBoxOwner, for the idmapped binds of the
// persisted folders; -1 until one is needed.
int boxIdmap = -1;
// Whether the mount API's calls are missing here.
bool idmapMissing = false;

// The pipe whose other end the waiter outside holds (see
// enterPidNamespace): it reads as ended once the waiter has gone.
int waiterAlive = -1;

// How many processes the box may run at once (RLIMIT_NPROC, counted in the
// box's own user namespace): room for the host, a player, a job and the
// tests' own, and a fork flood stops there.
constexpr rlim_t kBoxProcesses = 512;

// Where the new root is put together. Our mount namespace is private by
// then, so covering /run hides nothing from the machine.
const std::string stage = "/run";

struct BoxError
{
	std::string text;
};

[[noreturn]] void failWith(const std::string &what)
{
	throw BoxError{what + ": " + strerror(errno)};
}

void mkdirs(const std::string &path, mode_t mode = 0755)
{
	std::string at;
	size_t pos = 0;
	while (pos != std::string::npos)
	{
		size_t next = path.find('/', pos + 1);
		at = path.substr(0, next);
		pos = next;
		if (at.empty() || at == "/")
			continue;
		if (mkdir(at.c_str(), mode) < 0 && errno != EEXIST)
			failWith("cannot make " + at);
	}
	struct stat st;
	if (stat(path.c_str(), &st) < 0 || !S_ISDIR(st.st_mode))
		failWith("not a folder: " + path);
	chmod(path.c_str(), mode);
}

void writeText(const std::string &path, const std::string &text)
{
	int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		failWith("cannot open " + path);
	ssize_t n = write(fd, text.data(), text.size());
	int saved = errno;
	close(fd);
	errno = saved;
	if (n != (ssize_t)text.size())
		failWith("cannot write " + path);
}

void mountOrFail(const char *source, const std::string &target, const char *type, unsigned long flags,
                 const char *data = 0)
{
	if (mount(source, target.c_str(), type, flags, data) < 0)
		failWith(std::string("cannot mount ") + (type ? type : source) + " on " + target);
}

// A bind's remount must keep the flags the kernel locked on the source
// (nosuid, nodev, ...), or a user namespace refuses it.
void remountBind(const std::string &target, unsigned long add)
{
	struct statvfs sv;
	unsigned long flags = MS_REMOUNT | MS_BIND | add;
	if (statvfs(target.c_str(), &sv) == 0)
	{
		if (sv.f_flag & ST_RDONLY) flags |= MS_RDONLY;
		if (sv.f_flag & ST_NOSUID) flags |= MS_NOSUID;
		if (sv.f_flag & ST_NODEV) flags |= MS_NODEV;
		if (sv.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
		if (sv.f_flag & ST_NOATIME) flags |= MS_NOATIME;
		if (sv.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
		if (sv.f_flag & ST_RELATIME) flags |= MS_RELATIME;
	}
	mountOrFail(0, target, 0, flags);
}

void remountReadOnly(const std::string &target)
{
	remountBind(target, MS_RDONLY);
}

// A folder the box may write is never a way to a privilege: no file in it
// is run set-user-ID or set-group-ID, and no device node in it opens.
constexpr unsigned long kWritable = MS_NOSUID | MS_NODEV;

void bindFolder(const std::string &source, const std::string &target, bool readOnly)
{
	mkdirs(target);
	mountOrFail(source.c_str(), target, 0, MS_BIND | MS_REC);
	remountBind(target, readOnly ? (unsigned long)MS_RDONLY : kWritable);
}

// The options of a tmpfs of the box: its mode and bounds, so that the box
// fills no more of the PC's memory than `bytes` in at most `inodes` files.
std::string tmpfsOptions(const char *mode, unsigned long long bytes, unsigned long inodes)
{
	return std::string("mode=") + mode + ",size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(inodes);
}

constexpr unsigned long long kMiB = 1ull << 20;

// The box's root holds /hdd, /var and /tmp when it is not persisted, so a
// disc's copy must fit: a few GiB, but never more than the kernel gives a
// tmpfs by itself, half the PC's memory. (A 32-bit program under emulation
// is told at most 4 GiB of memory, so a smaller share would leave the
// receiver's tests no room for a disc and its copy.)
unsigned long long rootBytes()
{
	unsigned long long bytes = 4096 * kMiB;
	long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
	if (pages > 0 && page > 0 && (unsigned long long)pages * page / 2 < bytes)
		bytes = (unsigned long long)pages * page / 2;
	return bytes;
}

// A device node of the machine seen at `target`: a bind mount over an
// empty file, which works in a user namespace too, where mknod does not.
void bindNodeAt(const std::string &source, const std::string &target)
{
	// The machine's root makes the box's own node of the same device,
	// owned by the box's root, who is nobody on the machine and could not
	// open the machine's node (root:disk, root:audio).
	struct stat st;
	if (rootBuilds && stat(source.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)))
	{
		unlink(target.c_str());
		if (mknod(target.c_str(), st.st_mode & (S_IFMT | 0777), st.st_rdev) < 0)
			failWith("cannot make " + target);
		if (chown(target.c_str(), kBoxOwner, kBoxOwner) < 0 || chmod(target.c_str(), st.st_mode & 0777) < 0)
			failWith("cannot give " + target + " to the box");
		return;
	}
	int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
	if (fd < 0)
		failWith("cannot make " + target);
	close(fd);
	mountOrFail(source.c_str(), target, 0, MS_BIND);
}

// A device node of the machine, seen at the same place in the box's /dev.
void bindNode(const std::string &name, const std::string &dev)
{
	std::string source = "/dev/" + name;
	struct stat st;
	if (stat(source.c_str(), &st) < 0)
		return;
	bindNodeAt(source, dev + "/" + name);
}

// The mount API's calls, which this glibc may not wrap.
struct IdmapAttr
{
	uint64_t set, clear, propagation, userns;
};
constexpr unsigned kOpenTreeClone = 1, kMoveMountEmptyPath = 4, kMountAttrIdmap = 0x00100000;
constexpr unsigned kMountAttrNosuid = 0x02, kMountAttrNodev = 0x04;

// openat2's request, which this glibc may not declare.
struct OpenHow
{
	uint64_t flags, mode, resolve;
};
constexpr uint64_t kResolveNoSymlinks = 0x04, kResolveBeneath = 0x08;
bool openat2Missing = false;

// The folder `name` (one name, no slash) in the folder `at`, opened never
// through a link: openat2 refuses any link on the way, where the kernel
// has it; openat with O_NOFOLLOW refuses a link as the name itself, which
// for one name is the same.
int openFolderBelow(int at, const char *name)
{
	int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
	if (!openat2Missing)
	{
		OpenHow how = {(uint64_t)flags, 0, kResolveBeneath | kResolveNoSymlinks};
		int fd = (int)syscall(SYS_openat2, at, name, &how, sizeof how);
		if (fd >= 0 || errno != ENOSYS)
			return fd;
		openat2Missing = true;
	}
	return openat(at, name, flags);
}

// A folder of a persisted box, below the --box folder: what the box wrote
// there last time is the box's, and a link it left where a folder belongs
// would lead the host, which prepares the folder with all its power, to
// a folder of the PC (its mode changed, or bound into the box). So the
// folder is made and opened one name at a time, a link there is said and
// replaced by an empty folder, and the host changes and binds only what
// it opened. The caller closes the descriptor.
int ownFolderBelow(int at, const std::string &shown, const char *name, mode_t mode)
{
	std::string path = shown + "/" + name;
	for (int tries = 0; tries < 4; ++tries)
	{
		int fd = openFolderBelow(at, name);
		if (fd >= 0)
		{
			if (fchmod(fd, mode) < 0)
			{
				int saved = errno;
				close(fd);
				errno = saved;
				failWith("cannot set the mode of " + path);
			}
			return fd;
		}
		if (errno == ENOENT)
		{
			if (mkdirat(at, name, mode) < 0 && errno != EEXIST)
				failWith("cannot make " + path);
			continue;
		}
		struct stat st;
		if ((errno == ELOOP || errno == ENOTDIR || errno == EXDEV) && fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0
		    && S_ISLNK(st.st_mode))
		{
			eDebug("[box] %s is a symbolic link, not a folder: it is replaced by an empty folder, not followed",
			       path.c_str());
			if (unlinkat(at, name, 0) < 0)
				failWith("cannot remove the link " + path);
			continue;
		}
		if (errno == ELOOP || errno == ENOTDIR)
			errno = ENOTDIR;
		failWith("not a folder: " + path);
	}
	errno = EAGAIN;
	failWith("cannot make " + path);
}

// The persisted box's folders, open from the time they are prepared until
// they are bound; none is left open in the box.
struct Persisted
{
	std::string top;
	int hdd = -1, var = -1, cdroms = -1;

	void open(const std::string &folder)
	{
		top = folder;
		int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fd < 0)
			failWith("cannot open " + folder);
		try
		{
			hdd = ownFolderBelow(fd, folder, "hdd", 0755);
			var = ownFolderBelow(fd, folder, "var", 0755);
			cdroms = ownFolderBelow(fd, folder, "cdroms", 0755);
		}
		catch (const BoxError &)
		{
			::close(fd);
			throw;
		}
		::close(fd);
	}

	void close()
	{
		for (int *fd : {&hdd, &var, &cdroms})
			if (*fd >= 0)
			{
				::close(*fd);
				*fd = -1;
			}
	}
};
Persisted persisted;

// The path that names an open descriptor's folder to mount(2).
std::string fdPath(int fd)
{
	return "/proc/self/fd/" + std::to_string(fd);
}

// A user namespace whose `uid` and `gid` are kBoxOwner (the disk's root by
// default): a child that makes it and waits until it is no longer needed,
// while its parent, the machine's root, writes the map and keeps the
// namespace open.
int boxOwnerNamespace(uid_t uid = 0, gid_t gid = 0)
{
	int ready[2], hold[2];
	if (pipe2(ready, O_CLOEXEC) < 0 || pipe2(hold, O_CLOEXEC) < 0)
		failWith("cannot make a pipe");
	pid_t pid = fork();
	if (pid == 0)
	{
		close(ready[0]);
		close(hold[1]);
		char c = unshare(CLONE_NEWUSER) == 0 ? 1 : 0;
		(void)!write(ready[1], &c, 1);
		(void)!read(hold[0], &c, 1);
		_exit(0);
	}
	close(ready[1]);
	close(hold[0]);
	char c = 0;
	int ns = -1;
	std::string proc = "/proc/" + std::to_string(pid);
	if (pid > 0 && read(ready[0], &c, 1) == 1 && c)
	{
		try
		{
			writeText(proc + "/uid_map", std::to_string(uid) + " " + std::to_string(kBoxOwner) + " 1");
			writeText(proc + "/gid_map", std::to_string(gid) + " " + std::to_string(kBoxOwner) + " 1");
			ns = open((proc + "/ns/user").c_str(), O_RDONLY | O_CLOEXEC);
		}
		catch (const BoxError &)
		{
		}
	}
	close(ready[0]);
	close(hold[1]);
	if (pid > 0)
		waitpid(pid, 0, 0);
	return ns;
}

// `folder` bound at `target` through the user namespace `idmap`, nosuid
// and nodev; false with errno where the kernel or the file system takes
// no idmapped mount. Without the calls at all (an old kernel, or
// valgrind, which does not know them) the box is built as before the jail
// (see enterBox).
bool bindIdmapped(int folder, const std::string &target, int idmap)
{
	errno = EPERM;
	int tree = idmap < 0 ? -1 : (int)syscall(SYS_open_tree, folder, "", kOpenTreeClone | AT_EMPTY_PATH | O_CLOEXEC);
	IdmapAttr attr = {kMountAttrIdmap | kMountAttrNosuid | kMountAttrNodev, 0, 0, (uint64_t)idmap};
	bool bound = tree >= 0 && syscall(SYS_mount_setattr, tree, "", AT_EMPTY_PATH, &attr, sizeof attr) == 0
	             && syscall(SYS_move_mount, tree, "", AT_FDCWD, target.c_str(), kMoveMountEmptyPath) == 0;
	int saved = errno;
	if (!bound && saved == ENOSYS)
		idmapMissing = true;
	if (tree >= 0)
		close(tree);
	errno = saved;
	return bound;
}

// A folder of the machine that the box writes as its own: /hdd, /var and
// the drive of a persisted box, and the folders STBHOST_BOX_WRITABLE names.
// Built by the machine's root, it is bound idmapped: its root's files are
// the box's root's, and what the box writes is the root's on the disk, as
// before, while the box's root stays nobody everywhere else.
// `folder` is the descriptor of the folder opened (bound as it is, with no
// name looked up again), `source` its name for the log. Either way the
// bind is nosuid and nodev.
void bindOwnFolder(int folder, const std::string &source, const std::string &target)
{
	if (!rootBuilds)
	{
		bindFolder(fdPath(folder), target, false);
		return;
	}
	mkdirs(target);
	if (bindIdmapped(folder, target, boxIdmap))
		return;
	// A file system without idmapped mounts: the box sees the folder but
	// its root may write only what nobody may.
	eDebug("[box] %s cannot be bound idmapped (%s): the box may not write what root owns there", source.c_str(),
	       strerror(errno));
	bindFolder(fdPath(folder), target, false);
}

// A folder the caller named (STBHOST_BOX_WRITABLE): its path is the
// caller's, links and all.
void bindOwnFolder(const std::string &source, const std::string &target)
{
	int fd = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		failWith("cannot open " + source);
	try
	{
		bindOwnFolder(fd, source, target);
	}
	catch (const BoxError &)
	{
		close(fd);
		throw;
	}
	close(fd);
}

// The PC's title folder (--titles), the box's /hdd/dvd. It is opened once
// the box's mount namespace is made (a mount of another namespace binds
// nowhere), with no link followed at its name, and bound as opened, nosuid
// and nodev. Built by the machine's root, it is bound idmapped through a
// namespace in which the folder's owner is the box's root, so what the box
// makes there is the owner's, never root's or nobody's; where the file
// system takes no idmapped mount it is bound read-only, rather than
// written as nobody. The namespace is made before the PID namespace, as
// boxIdmap is (see enterBox).
struct TitlesFolder
{
	int fd = -1, idmap = -1;

	void open(const std::string &path)
	{
		if (path.empty())
			return;
		fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		struct stat st;
		if (fd < 0 || fstat(fd, &st) < 0)
			failWith("cannot open the title folder " + path);
		if (rootBuilds)
			idmap = boxOwnerNamespace(st.st_uid, st.st_gid);
	}

	void bind(const std::string &root, const std::string &persist)
	{
		if (fd < 0)
			return;
		std::string target = root + "/hdd/dvd";
		// Through the persisted /hdd, bound idmapped, the machine's root
		// may make nothing: the mount point is made below the folder opened.
		if (!persist.empty())
			::close(ownFolderBelow(persisted.hdd, persist + "/hdd", "dvd", 0755));
		mkdirs(target);
		if (!rootBuilds)
			bindFolder(fdPath(fd), target, false);
		else if (!bindIdmapped(fd, target, idmap))
		{
			eDebug("[box] the title folder cannot be bound idmapped (%s): the box lists and plays it, and writes "
			       "nothing there",
			       strerror(errno));
			mountOrFail(fdPath(fd).c_str(), target, 0, MS_BIND);
			remountBind(target, MS_RDONLY | kWritable);
		}
		close();
	}

	void close()
	{
		for (int *d : {&fd, &idmap})
			if (*d >= 0)
			{
				::close(*d);
				*d = -1;
			}
	}
};
TitlesFolder titles;

// Hands the box's own files (its tmpfs folders and devices, made by the
// machine's root) to the box's root. Only the file system of `top` is
// walked: the machine's folders bound in are never touched.
dev_t walkedDevice;
std::string refused;
int giveToTheBox(const char *path, const struct stat *st, int, struct FTW *)
{
	if (st->st_dev != walkedDevice || lchown(path, kBoxOwner, kBoxOwner) == 0)
		return 0;
	refused = path;
	return 1;
}

void giveTreeToTheBox(const std::string &top)
{
	struct stat st;
	if (lstat(top.c_str(), &st) < 0)
		return;
	walkedDevice = st.st_dev;
	refused.clear();
	if (nftw(top.c_str(), giveToTheBox, 16, FTW_PHYS | FTW_MOUNT) != 0)
		failWith("cannot give " + (refused.empty() ? top : refused) + " to the box");
}

// The box's first process dies with the waiter outside (PR_SET_PDEATHSIG),
// set as it is forked and again after each change of its credentials,
// which clears it. Should the waiter have ended before that, the signal
// never comes: the end of its pipe tells.
void stayWithTheWaiter()
{
	if (waiterAlive < 0)
		return;
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	struct pollfd waiter = {waiterAlive, POLLIN, 0};
	if (poll(&waiter, 1, 0) > 0)
		_exit(1);
}

// The box's own user and mount namespace, made once its root is built. The
// mounts are copied into a namespace that a user who did not make them
// owns, so the kernel locks them: what is read-only stays so, and no mount
// can be lifted to show what it covers. The box's root has no power
// outside: as the machine's root built the box, it is nobody there (a
// helper outside writes that map, as only it may); otherwise it is the
// caller, as in the namespace that built the box.
void lockTheBox()
{
	int go[2] = {-1, -1};
	pid_t helper = -1;
	if (rootBuilds)
	{
		// No supplementary group of the machine's root comes along.
		if (setgroups(0, 0) < 0 || pipe2(go, O_CLOEXEC) < 0)
			failWith("cannot prepare the box's user");
		helper = fork();
		if (helper < 0)
			failWith("cannot start the box's helper");
		if (helper == 0)
		{
			char c;
			close(go[1]);
			if (read(go[0], &c, 1) != 1)
				_exit(1);
			std::string proc = "/proc/" + std::to_string(getppid()), map = "0 " + std::to_string(kBoxOwner) + " 1";
			try
			{
				writeText(proc + "/setgroups", "deny");
				writeText(proc + "/uid_map", map);
				writeText(proc + "/gid_map", map);
			}
			catch (const BoxError &)
			{
				_exit(1);
			}
			_exit(0);
		}
		close(go[0]);
	}
	int made = unshare(CLONE_NEWUSER | CLONE_NEWNS);
	int saved = errno;
	if (helper > 0)
	{
		if (made == 0)
			(void)!write(go[1], "x", 1);
		close(go[1]);
		int status = -1;
		while (waitpid(helper, &status, 0) < 0 && errno == EINTR)
			;
		if (made == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
		{
			errno = EPERM;
			failWith("cannot map the box's root");
		}
	}
	errno = saved;
	// A process of more than one thread may make no user namespace: so
	// under qemu-user, whose own thread runs beside the program's, for the
	// receiver's tests. The box is then built as before, unlocked.
	if (made < 0 && saved == EINVAL)
	{
		locked = false;
		eDebug("[box] no user namespace of the box's own here (%s): its mounts are not locked", strerror(saved));
		return;
	}
	if (made < 0)
		failWith("cannot make the box's user namespace");
	locked = true;
	if (!rootBuilds)
	{
		writeText("/proc/self/setgroups", "deny");
		writeText("/proc/self/uid_map", "0 0 1");
		writeText("/proc/self/gid_map", "0 0 1");
	}
	// The credentials become the box's root's: nobody on the machine.
	if (setresgid(0, 0, 0) < 0 || setresuid(0, 0, 0) < 0)
		failWith("cannot become the box's root");
	// The change of user cleared the death signal: set again, or a kill -9
	// of the waiter would leave the box running, re-parented.
	stayWithTheWaiter();
	// Counted in the box's own user namespace from here, by a user who
	// has no power to raise it: it bounds the box's processes alone.
	struct rlimit processes;
	if (getrlimit(RLIMIT_NPROC, &processes) == 0)
	{
		if (processes.rlim_max == RLIM_INFINITY || processes.rlim_max > kBoxProcesses)
			processes.rlim_max = kBoxProcesses;
		if (processes.rlim_cur == RLIM_INFINITY || processes.rlim_cur > processes.rlim_max)
			processes.rlim_cur = processes.rlim_max;
		if (setrlimit(RLIMIT_NPROC, &processes) < 0)
			failWith("cannot bound the box's processes");
	}
	// The change of user made the process undumpable, which would hide
	// its own /proc/self from it (a box inside the box writes its maps
	// there); whoever needs it undumpable says so (stbhost does).
	prctl(PR_SET_DUMPABLE, 1);
}

// The box's drive: the machine's own drive when one is given, else the
// virtual writer's folder (the tray and the shelf), kept in `persist`.
void buildDrive(const std::string &root, const std::string &persist, const std::string &drive)
{
	std::string node = root + kBoxDrive;
	std::string folder = node.substr(0, node.rfind('/'));
	mkdirs(folder);
	if (!drive.empty())
	{
		struct stat st;
		if (stat(drive.c_str(), &st) < 0)
			failWith("no drive " + drive);
		if (!S_ISBLK(st.st_mode))
		{
			errno = ENOTBLK;
			failWith("the drive " + drive);
		}
		bindNodeAt(drive, node);
	}
	else if (!persist.empty())
		bindOwnFolder(persisted.cdroms, persist + "/cdroms", folder);
}

void makeLink(const std::string &to, const std::string &path)
{
	if (symlink(to.c_str(), path.c_str()) < 0 && errno != EEXIST)
		failWith("cannot link " + path);
}

std::string absolute(const std::string &path)
{
	char buf[PATH_MAX];
	if (!realpath(path.c_str(), buf))
		failWith("no such folder " + path);
	return buf;
}

bool under(const std::string &path, const std::string &folder)
{
	return path == folder || (path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
		|| folder == "/";
}

void enterUserNamespace()
{
	uid_t uid = getuid();
	gid_t gid = getgid();
	if (unshare(CLONE_NEWUSER | CLONE_NEWNS) < 0)
		failWith("cannot make a user and mount namespace");
	writeText("/proc/self/setgroups", "deny");
	writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
	writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// /usr from the machine, read-only, with /usr/dvd the box's own. The
// mount point /usr/dvd is made in an overlay, whose upper layer lives on a
// tmpfs that is then detached from view.
void buildUsr(const std::string &root)
{
	std::string usr = root + "/usr", layer = root + "/.usr-layer";
	mkdirs(usr);
	mkdirs(layer);
	mountOrFail("tmpfs", layer, "tmpfs", kWritable, tmpfsOptions("0755", kMiB, 64).c_str());
	mkdirs(layer + "/upper");
	mkdirs(layer + "/work");
	std::string options = "lowerdir=/usr,upperdir=" + layer + "/upper,workdir=" + layer + "/work";
	bool overlay = mount("overlay", usr.c_str(), "overlay", 0, options.c_str()) == 0;
	umount2(layer.c_str(), MNT_DETACH);
	rmdir(layer.c_str());
	if (!overlay)
	{
		bindFolder("/usr", usr, false);
		struct stat st;
		if (stat("/usr/dvd", &st) < 0)
		{
			remountReadOnly(usr);
			eDebug("[box] no overlay over /usr here (%s): the box has no /usr/dvd", strerror(errno));
			return;
		}
	}
	mkdirs(usr + "/dvd");
	mountOrFail("tmpfs", usr + "/dvd", "tmpfs", kWritable, tmpfsOptions("0755", 64 * kMiB, 4096).c_str());
	mountOrFail(0, usr, 0, MS_REMOUNT | MS_BIND | MS_RDONLY);
}

// The receiver's own devices that the player takes over: the frame
// buffer, the sound device and the remote control, fresh in every box;
// and the machine's sound cards, where it has any, which the host's
// front-end plays the box's sound on: their controls and playback
// devices alone, so that nothing in the box listens through the PC's
// microphone (a capture device) or reaches its sequencer.
void makePlayerDevices(const std::string &dev)
{
	std::string why;
	if (!FrameBufferFile::create(dev + "/fb0", &why) || !SoundDeviceFile::create(dev + "/dsp0", &why)
	    || !RemoteControlPipe::create(dev + "/rc0", &why))
		throw BoxError{why};
	struct stat st;
	if (stat("/dev/snd", &st) != 0 || !S_ISDIR(st.st_mode))
		return;
	mkdirs(dev + "/snd");
	if (DIR *cards = opendir("/dev/snd"))
	{
		while (struct dirent *e = readdir(cards))
			if (fnmatch("controlC*", e->d_name, 0) == 0 || fnmatch("pcmC*D*p", e->d_name, 0) == 0)
				bindNode(std::string("snd/") + e->d_name, dev);
		closedir(cards);
	}
}

void buildDev(const std::string &root)
{
	std::string dev = root + "/dev";
	mkdirs(dev);
	mountOrFail("tmpfs", dev, "tmpfs", MS_NOSUID, tmpfsOptions("0755", 4 * kMiB, 4096).c_str());
	// No loop device: one attached to a file of the PC's would read and
	// write it with the device's rights; the virtual writer's discs are
	// mounted by fuseiso (boxbin/mount).
	for (const char *name : {"null", "zero", "full", "random", "urandom", "tty", "fuse"})
		bindNode(name, dev);
	// Terminals of its own: the machine's /dev/pts would hand the box the
	// operator's other terminals.
	mkdirs(dev + "/pts");
	if (mount("devpts", (dev + "/pts").c_str(), "devpts", MS_NOSUID | MS_NOEXEC,
	          "newinstance,ptmxmode=0666,mode=0620") == 0)
		makeLink("pts/ptmx", dev + "/ptmx");
	mkdirs(dev + "/shm", 01777);
	mountOrFail("tmpfs", dev + "/shm", "tmpfs", kWritable, tmpfsOptions("1777", 64 * kMiB, 4096).c_str());
	makeLink("/proc/self/fd", dev + "/fd");
	makeLink("/proc/self/fd/0", dev + "/stdin");
	makeLink("/proc/self/fd/1", dev + "/stdout");
	makeLink("/proc/self/fd/2", dev + "/stderr");
	makePlayerDevices(dev);
}

// A bound folder named by the caller through a link (a checkout under a
// linked home): its path as given, plain names only, where that is not
// its resolved path; empty otherwise. The programs built there know
// themselves by that path.
std::string givenPath(const std::string &given, const std::string &resolved)
{
	if (given.empty() || given[0] != '/')
		return std::string();
	std::string path;
	size_t pos = 1;
	while (pos <= given.size())
	{
		size_t next = given.find('/', pos);
		if (next == std::string::npos)
			next = given.size();
		std::string name = given.substr(pos, next - pos);
		if (name == "." || name == "..")
			return std::string();
		if (!name.empty())
			path += "/" + name;
		pos = next + 1;
	}
	return path.empty() || path == resolved ? std::string() : path;
}

// Shows `source` (a folder already bound in the box) read-only at the
// caller's own path for it too. Never over or inside what is the box's
// own, and never through anything in the box that is not a plain folder
// (a link there leads where the box's own folders are); where it cannot
// be made, the folder is only at its resolved path, with a log line.
void bindAtGivenPath(const std::string &root, const std::string &source, const std::string &given)
{
	static const char *const own[] = {"/dev", "/proc", "/sys", "/etc", "/usr", "/var", "/hdd", "/run", "/root",
	                                  "/tmp", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};
	for (const char *o : own)
		if (under(o, given) || (under(given, o) && strcmp(o, "/tmp") != 0))
		{
			eDebug("[box] %s is not shown at %s: that is the box's own", source.c_str(), given.c_str());
			return;
		}
	std::string at = root;
	for (size_t pos = 1; pos <= given.size();)
	{
		size_t next = given.find('/', pos);
		if (next == std::string::npos)
			next = given.size();
		at += "/" + given.substr(pos, next - pos);
		pos = next + 1;
		struct stat st;
		if (lstat(at.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : mkdir(at.c_str(), 0755) < 0)
		{
			eDebug("[box] %s is not shown at %s: %s is in the way", source.c_str(), given.c_str(), at.c_str());
			return;
		}
	}
	mountOrFail(source.c_str(), at, 0, MS_BIND | MS_REC);
	remountBind(at, MS_RDONLY);
}

void buildRoot(const std::string &root, const std::string &persist, const std::vector<std::string> &binds,
               const std::vector<std::string> &writable, const std::vector<std::pair<std::string, std::string>> &given)
{
	mountOrFail("tmpfs", root, "tmpfs", kWritable, tmpfsOptions("0755", rootBytes(), 262144).c_str());

	// The machine's top-level links (a merged /usr) or folders.
	for (const char *name : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"})
	{
		std::string path = std::string("/") + name;
		struct stat st;
		if (lstat(path.c_str(), &st) < 0)
			continue;
		if (S_ISLNK(st.st_mode))
		{
			char to[PATH_MAX];
			ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
			// Under qemu-user with -L, readlink of a name the emulator's
			// prefix also holds (/bin, /lib) reads the prefix's entry; the
			// kernel's view through /proc/self/root is the machine's.
			if (n <= 0)
				n = readlink(("/proc/self/root" + path).c_str(), to, sizeof to - 1);
			if (n <= 0)
				failWith("cannot read link " + path);
			to[n] = 0;
			makeLink(to, root + path);
		}
		else if (S_ISDIR(st.st_mode))
			bindFolder(path, root + path, true);
	}
	buildUsr(root);
	bindFolder("/etc", root + "/etc", true);

	mkdirs(root + "/proc");
	// Its source name must not resolve to a path: growisofs, burning into
	// the virtual drive's image file, takes a source "proc" seen from the
	// folder / for the drive and fails with "unable to unmount".
	if (mount("none", (root + "/proc").c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, 0) < 0)
		// Without a PID namespace of its own a user namespace may not mount
		// a fresh proc; the machine's serves as well.
		mountOrFail("/proc", root + "/proc", 0, MS_BIND | MS_REC);
	bindFolder("/sys", root + "/sys", true);
	buildDev(root);

	// A persisted /var gets its folders before it is bound: through an
	// idmapped bind the machine's root, who builds, may make nothing. They
	// are the box's: made and opened one name at a time (ownFolderBelow).
	const char *varFolders[] = {"tmp", "mnt", "dvd", "etc", "bin", "log"};
	for (const char *f : varFolders)
	{
		mode_t mode = strcmp(f, "tmp") == 0 ? 01777 : 0755;
		if (persist.empty())
		{
			mkdirs(root + "/var/" + f);
			chmod((root + "/var/" + f).c_str(), mode);
		}
		else
			close(ownFolderBelow(persisted.var, persist + "/var", f, mode));
	}
	if (persist.empty())
		mkdirs(root + "/hdd");
	else
	{
		bindOwnFolder(persisted.hdd, persist + "/hdd", root + "/hdd");
		bindOwnFolder(persisted.var, persist + "/var", root + "/var");
	}
	mkdirs(root + "/tmp", 01777);
	mkdirs(root + "/run");
	mkdirs(root + "/root", 0700);

	for (auto &b : binds)
		bindFolder(b, root + b, true);
	for (auto &w : writable)
		bindOwnFolder(w, root + w);
	for (auto &g : given)
		bindAtGivenPath(root, g.second, g.first);
}

// The caller's process outside the box: it only waits for the box's first
// process and ends as that ended. A signal that would have ended the host
// ends the box, and then the waiter by that same signal; the terminal's
// resize reaches the waiter, which is still in the terminal's session, and
// is passed on to the host, which is not (see enterPidNamespace). The
// signals are taken one by one (sigwaitinfo) rather than by handlers, so
// none waits behind the blocking wait for a safe moment to run.
[[noreturn]] void waitForTheBox(pid_t init)
{
	sigset_t watched;
	sigemptyset(&watched);
	for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGWINCH, SIGCHLD})
		sigaddset(&watched, sig);
	signal(SIGCHLD, SIG_DFL);
	sigprocmask(SIG_BLOCK, &watched, 0);
	int status = 0, ending = 0;
	for (;;)
	{
		pid_t done = waitpid(init, &status, WNOHANG);
		if (done == init || (done < 0 && errno != EINTR))
			break;
		int sig = sigwaitinfo(&watched, 0);
		if (sig == SIGWINCH)
			kill(init, SIGWINCH);
		else if (sig == SIGTERM || sig == SIGINT || sig == SIGHUP || sig == SIGQUIT)
		{
			ending = sig;
			kill(init, SIGKILL);
		}
	}
	int sig = ending ? ending : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
	if (sig)
	{
		signal(sig, SIG_DFL);
		sigprocmask(SIG_UNBLOCK, &watched, 0);
		kill(getpid(), sig);
	}
	_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Every process of the box lives in a PID namespace whose first process is
// the host (the caller's child): when the host ends, however it ends, the
// kernel ends all of them (a job's cp or growisofs, the player, a fuseiso).
// The child dies with the waiter (PR_SET_PDEATHSIG), so a kill -9 of the
// process the caller started ends the box too. Where the kernel has no PID
// namespaces for us the host goes on without one, as before.
void enterPidNamespace()
{
	if (unshare(CLONE_NEWPID) < 0)
	{
		eDebug("[box] no PID namespace of its own: %s", strerror(errno));
		return;
	}
	int alive[2];
	if (pipe2(alive, O_CLOEXEC) < 0)
		failWith("cannot make a pipe");
	fflush(0);
	pid_t pid = fork();
	if (pid < 0)
		failWith("cannot start the box's first process");
	if (pid > 0)
	{
		close(alive[0]);
		waitForTheBox(pid);
	}
	close(alive[1]);
	// A session of its own, without the operator's terminal as its
	// controlling terminal: no program of the box can push keys into that
	// terminal (TIOCSTI), which the shell would read once the host ends.
	// The host still draws on it through the descriptors it was given.
	setsid();
	// Kept until the box is locked (stayWithTheWaiter), then closed.
	waiterAlive = alive[0];
	stayWithTheWaiter();
}

// A network of the box's own, with only a loopback of its own, up: the
// PC's services on 127.0.0.1, its abstract unix sockets and its /proc/net
// are out of reach. Where the kernel makes none the box shares the PC's,
// and says so.
void enterNetworkNamespace()
{
	if (unshare(CLONE_NEWNET) < 0)
	{
		eDebug("[box] no network of its own (%s): the box reaches the PC's", strerror(errno));
		return;
	}
	int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	struct ifreq lo;
	memset(&lo, 0, sizeof lo);
	strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
	bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &lo) == 0;
	if (up)
	{
		lo.ifr_flags |= IFF_UP | IFF_RUNNING;
		up = ioctl(s, SIOCSIFFLAGS, &lo) == 0;
	}
	if (!up)
		eDebug("[box] the box's loopback stays down: %s", strerror(errno));
	if (s >= 0)
		close(s);
}

void pivot(const std::string &root)
{
	std::string old = root + "/.oldroot";
	mkdirs(old);
	if (syscall(SYS_pivot_root, root.c_str(), old.c_str()) == 0)
	{
		if (chdir("/") < 0)
			failWith("cannot enter the box");
		umount2("/.oldroot", MNT_DETACH);
		rmdir("/.oldroot");
		return;
	}
	rmdir(old.c_str());
	if (chdir(root.c_str()) < 0 || chroot(".") < 0 || chdir("/") < 0)
		failWith("cannot enter the box");
}

// Whether this process is the machine's root: uid 0 in the machine's own
// user namespace (whose map covers every id).
bool machineRoot()
{
	if (geteuid() != 0)
		return false;
	FILE *f = fopen("/proc/self/uid_map", "r");
	if (!f)
		return false;
	unsigned long inside = 1, outside = 1, count = 0;
	bool whole = fscanf(f, "%lu %lu %lu", &inside, &outside, &count) == 3 && inside == 0 && outside == 0
		&& count == 4294967295ul;
	fclose(f);
	return whole;
}
}

bool oneThread()
{
	DIR *tasks = opendir("/proc/self/task");
	if (!tasks)
		return true;
	int count = 0;
	while (struct dirent *e = readdir(tasks))
		count += e->d_name[0] != '.';
	closedir(tasks);
	return count <= 1;
}

bool enterBox(const BoxOptions &options, std::string *error)
{
	int oldNs = -1, oldCwd = -1;
	rootBuilds = machineRoot();
	bool jail = true;
	// A user namespace to build in is needed only without the power to
	// mount; the box's own is made once it is built (lockTheBox).
	bool userNs = geteuid() != 0;
	try
	{
		std::string persist;
		if (!options.persist.empty())
		{
			// The --box folder's own path is the caller's, links and all;
			// below it, everything is the box's (see ownFolderBelow).
			mkdirs(options.persist);
			persist = absolute(options.persist);
		}
		// The bound folders, without those that another one already shows.
		std::vector<std::string> binds;
		std::vector<std::pair<std::string, std::string>> given;  // the caller's path, the resolved one
		for (auto &b : options.binds)
		{
			std::string path = absolute(b), asGiven = givenPath(b, path);
			bool givenShown = asGiven.empty();
			for (auto &o : given)
				givenShown = givenShown || under(asGiven, o.first);
			if (!givenShown)
				given.emplace_back(asGiven, path);
			if (under(path, stage) || (!persist.empty() && under(persist, stage)))
			{
				errno = EINVAL;
				failWith("cannot bind a folder under " + stage + ": " + path);
			}
			bool shown = false;
			for (auto &o : binds)
				shown = shown || under(path, o);
			if (!shown)
				binds.push_back(path);
		}

		std::vector<std::string> writable = boxWritableFolders();

		oldNs = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
		oldCwd = open(".", O_PATH | O_CLOEXEC);
		if (userNs)
			enterUserNamespace();
		else if (unshare(CLONE_NEWNS) < 0)
			failWith("cannot make a mount namespace");
		mountOrFail(0, "/", 0, MS_REC | MS_PRIVATE);
		enterNetworkNamespace();
		// Made while /proc still shows this process's children by the
		// numbers fork gives them.
		if (rootBuilds && (!persist.empty() || !writable.empty()))
			boxIdmap = boxOwnerNamespace();
		titles.open(options.titles);
		// Before the box's /proc is mounted, so that it shows the box's
		// processes.
		enterPidNamespace();
		// Where no user namespace can be made (see oneThread), the box is
		// built as it was before it was a jail: unlocked, and, built by
		// root, with root's powers.
		if (!oneThread())
		{
			eDebug("[box] this process runs more than one thread");
			jail = rootBuilds = false;
		}
		if (!persist.empty())
			persisted.open(persist);
		buildRoot(stage, persist, binds, writable, given);
		titles.bind(stage, persist);
		buildDrive(stage, persist, options.drive);
		persisted.close();
		if (boxIdmap >= 0)
			close(boxIdmap);
		boxIdmap = -1;
		if (rootBuilds && idmapMissing)
		{
			eDebug("[box] no idmapped mounts here: the box is built unlocked, as root");
			jail = rootBuilds = false;
		}
		if (rootBuilds)
			for (const char *own : {"", "/dev", "/dev/shm", "/usr/dvd"})
				giveTreeToTheBox(stage + own);
		pivot(stage);
		if (jail)
			lockTheBox();
		else
		{
			locked = false;
			eDebug("[box] the box gets no user namespace of its own here: its mounts are not locked");
		}
		if (waiterAlive >= 0)
			close(waiterAlive);
		waiterAlive = -1;
		// Locked or not, no program of the box makes a privilege.
		std::string why;
		filtered = refusePrivilegeMaking(&why);
		if (!filtered)
			eDebug("[box] %s: a program of the box may make a set-user-ID file", why.c_str());
	}
	catch (const BoxError &e)
	{
		// Back to the machine's mounts when we can (as root); a user
		// namespace cannot be left, so the caller must give up.
		if (oldNs >= 0 && !userNs && setns(oldNs, CLONE_NEWNS) == 0 && oldCwd >= 0)
			(void)!fchdir(oldCwd);
		if (boxIdmap >= 0)
			close(boxIdmap);
		boxIdmap = -1;
		persisted.close();
		titles.close();
		if (oldNs >= 0)
			close(oldNs);
		if (oldCwd >= 0)
			close(oldCwd);
		if (error)
			*error = "cannot enter the box: " + e.text;
		return false;
	}
	close(oldNs);
	close(oldCwd);

	std::string path = options.boxBin.empty() ? "" : options.boxBin + ":";
	path += "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
	setenv("PATH", path.c_str(), 1);
	setenv("HOME", "/root", 1);
	unsetenv("TMPDIR");
	entered = true;
	return true;
}

std::vector<std::string> boxWritableFolders()
{
	std::vector<std::string> folders;
	const char *named = getenv(kBoxWritableEnv);
	for (std::string list = named ? named : "", item; !list.empty();)
	{
		size_t colon = list.find(':');
		item = list.substr(0, colon);
		list = colon == std::string::npos ? "" : list.substr(colon + 1);
		struct stat st;
		char resolved[PATH_MAX];
		// What is not there cannot be bound.
		if (!item.empty() && stat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && realpath(item.c_str(), resolved))
			folders.push_back(resolved);
	}
	return folders;
}

bool inBox()
{
	return entered;
}

bool boxLocked()
{
	return locked;
}

bool boxFiltered()
{
	return filtered;
}
