#ifndef HOST_BOX_FILTER_H
#define HOST_BOX_FILTER_H

#include <string>

// The box's processes may make no privilege: no set-user-ID or
// set-group-ID file and no file capability, which a persisted box would
// leave on the PC's disk for anyone there to run. refusePrivilegeMaking
// sets no_new_privs (nothing the box runs gains a privilege by exec) and
// installs a seccomp filter, inherited by every program started after it:
//   - chmod, fchmod, fchmodat, fchmodat2, and open, openat, creat, mkdir,
//     mkdirat, mknod, mknodat that would make a file with S_ISUID or
//     S_ISGID in its mode, fail with EPERM;
//   - openat2 fails with ENOSYS: its mode lies in a structure the filter
//     cannot read, and the C library falls back to openat;
//   - setxattr, lsetxattr, fsetxattr and setxattrat fail with EOPNOTSUPP
//     (a file capability is an attribute; a copy takes the answer for a
//     file system without attributes and goes on);
//   - io_uring_setup fails with ENOSYS: a ring's requests open and make
//     files without passing the filter;
//   - a call of another architecture's table (i386 or x32 on x86_64) fails
//     with ENOSYS, as its numbers mean other calls.
// Returns false, with the reason, where the kernel (or qemu-user, which
// refuses it) takes no filter.
bool refusePrivilegeMaking(std::string *why);

#endif
