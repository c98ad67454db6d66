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
# Boost serves its headers only, the same on every architecture; Debian's
# multiarch archive has no target copy of them that installs beside the
# host's, so the build host's config finds them.
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH OUTPUT_VARIABLE build_multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(GLOB boost_config_dir /usr/lib/${build_multiarch}/cmake/Boost-*)
if(boost_config_dir)
  set(Boost_DIR ${boost_config_dir} CACHE PATH "The build host's Boost config, for its headers")
endif()
