# What the toolchains of cmake/toolchains/ share: Debian's cross compiler
# and multiarch libraries for the target CHARSETRECODE_CROSS_TRIPLET, whose
# programs run under qemu-user.
string(REGEX REPLACE "-.*" "" processor "${CHARSETRECODE_CROSS_TRIPLET}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${CHARSETRECODE_CROSS_TRIPLET})
set(CMAKE_CXX_COMPILER ${CHARSETRECODE_CROSS_TRIPLET}-g++)
# The target's own libraries (libc with its iconv modules, libstdc++,
# uchardet) are multiarch packages under /, where qemu finds them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${processor};-L;/)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CHARSETRECODE_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
