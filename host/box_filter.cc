#include "box_filter.h"

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <vector>

namespace
{
// The architecture the filter is written for: the kernel tells each call's
// table, and a number of another table means another call.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
// x32's calls come through the same table with this bit set.
constexpr unsigned kForeignNumbers = 0x40000000;
#elif defined(__i386__)
constexpr unsigned kArch = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned kArch = AUDIT_ARCH_PPC64LE;
#elif defined(__powerpc64__)
constexpr unsigned kArch = AUDIT_ARCH_PPC64;
#elif defined(__powerpc__)
constexpr unsigned kArch = AUDIT_ARCH_PPC;
#elif defined(__arm__)
constexpr unsigned kArch = AUDIT_ARCH_ARM;
#else
#define BOX_FILTER_UNKNOWN_ARCH 1
#endif

// Numbers newer than some kernel headers; these calls have the same number
// on every architecture the box is built for.
#ifndef __NR_fchmodat2
#define __NR_fchmodat2 452
#endif
#ifndef __NR_setxattrat
#define __NR_setxattrat 463
#endif
#ifndef __NR_openat2
#define __NR_openat2 437
#endif
#ifndef __NR_io_uring_setup
#define __NR_io_uring_setup 425
#endif

// O_TMPFILE without the O_DIRECTORY it carries: the bit that says a file
// is made.
constexpr unsigned kMakes = O_CREAT | (O_TMPFILE & ~O_DIRECTORY);
constexpr unsigned kPrivilegeBits = S_ISUID | S_ISGID;

// Where the low 32 bits of argument `n` lie: the arguments are 64-bit
// words in the machine's order, so on a big-endian machine (the 32-bit
// PowerPC receiver) the low word is the second half.
constexpr unsigned argLow(int n)
{
	return offsetof(struct seccomp_data, args) + 8 * n + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
}

struct Filter
{
	std::vector<sock_filter> code;

	void op(unsigned short code_, unsigned k, unsigned char jt = 0, unsigned char jf = 0)
	{
		code.push_back(sock_filter{code_, jt, jf, k});
	}

	// The block runs only for the call `nr`; others jump past it.
	void forCall(long nr, const std::vector<sock_filter> &block)
	{
		op(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr));
		op(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)nr, 0, (unsigned char)block.size());
		code.insert(code.end(), block.begin(), block.end());
	}

	static sock_filter answer(unsigned what)
	{
		return sock_filter{BPF_RET | BPF_K, 0, 0, what};
	}

	// The call fails with `error` whatever its arguments.
	void refuse(long nr, int error)
	{
		forCall(nr, {answer(SECCOMP_RET_ERRNO | (unsigned)error)});
	}

	// The call fails with EPERM when the mode in argument `mode` holds a
	// privilege bit; with `flags` >= 0, only when those flags make a file
	// (an open that makes none takes no mode).
	void refusePrivilegedMode(long nr, int mode, int flags = -1)
	{
		std::vector<sock_filter> block;
		if (flags >= 0)
		{
			block.push_back(sock_filter{BPF_LD | BPF_W | BPF_ABS, 0, 0, argLow(flags)});
			block.push_back(sock_filter{BPF_JMP | BPF_JSET | BPF_K, 0, 3, kMakes});
		}
		block.push_back(sock_filter{BPF_LD | BPF_W | BPF_ABS, 0, 0, argLow(mode)});
		block.push_back(sock_filter{BPF_JMP | BPF_JSET | BPF_K, 0, 1, kPrivilegeBits});
		block.push_back(answer(SECCOMP_RET_ERRNO | EPERM));
		block.push_back(answer(SECCOMP_RET_ALLOW));
		forCall(nr, block);
	}
};
}

bool refusePrivilegeMaking(std::string *why)
{
	// Set first: without it an unprivileged process may install no filter,
	// and with it no exec of a set-user-ID program or one with file
	// capabilities gains anything, wherever that file came from.
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
	{
		*why = std::string("no_new_privs refused: ") + strerror(errno);
		return false;
	}
#ifdef BOX_FILTER_UNKNOWN_ARCH
	*why = "no filter is written for this architecture";
	return false;
#else
	Filter f;
	f.op(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch));
	f.op(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0);
	f.code.push_back(Filter::answer(SECCOMP_RET_ERRNO | ENOSYS));
#ifdef __x86_64__
	f.op(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr));
	f.op(BPF_JMP | BPF_JGE | BPF_K, kForeignNumbers, 0, 1);
	f.code.push_back(Filter::answer(SECCOMP_RET_ERRNO | ENOSYS));
#endif
#ifdef __NR_chmod
	f.refusePrivilegedMode(__NR_chmod, 1);
#endif
	f.refusePrivilegedMode(__NR_fchmod, 1);
	f.refusePrivilegedMode(__NR_fchmodat, 2);
	f.refusePrivilegedMode(__NR_fchmodat2, 2);
#ifdef __NR_open
	f.refusePrivilegedMode(__NR_open, 2, 1);
#endif
	f.refusePrivilegedMode(__NR_openat, 3, 2);
#ifdef __NR_creat
	f.refusePrivilegedMode(__NR_creat, 1);
#endif
#ifdef __NR_mkdir
	f.refusePrivilegedMode(__NR_mkdir, 1);
#endif
	f.refusePrivilegedMode(__NR_mkdirat, 2);
#ifdef __NR_mknod
	f.refusePrivilegedMode(__NR_mknod, 1);
#endif
	f.refusePrivilegedMode(__NR_mknodat, 2);
	f.refuse(__NR_openat2, ENOSYS);
	f.refuse(__NR_io_uring_setup, ENOSYS);
	for (long nr : {(long)__NR_setxattr, (long)__NR_lsetxattr, (long)__NR_fsetxattr, (long)__NR_setxattrat})
		f.refuse(nr, EOPNOTSUPP);
	f.code.push_back(Filter::answer(SECCOMP_RET_ALLOW));

	struct sock_fprog program = {(unsigned short)f.code.size(), f.code.data()};
	if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
	{
		*why = std::string("the kernel takes no seccomp filter here: ") + strerror(errno);
		return false;
	}
	return true;
#endif
}
