# Cross-building for the receiver: 32-bit big-endian PowerPC, Debian's cross
# toolchain, programs run under qemu's user-mode emulation. PPC_DEPS_PREFIX
# names the folder where the target's libsigc++ and GoogleTest are installed
# (scripts/ppc/build-deps.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE powerpc-linux-gnu)

set(PPC_SYSROOT /usr/powerpc-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc-static -L ${PPC_SYSROOT})

# Try-compiles read this file again; they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PPC_DEPS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${PPC_SYSROOT} ${PPC_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the target's .pc files only, never the machine's.
if(PPC_DEPS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${PPC_DEPS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
