# What an install holds, by component; each component is one Debian package
# (cmake/CharsetRecodePackaging.cmake): a runtime component for each shared
# library, Development for what a host builds with (headers, the unversioned
# .so links, the CMake package, the .pc file), and Tool, which tool/ sets as
# the default of everything it installs.
include(CMakePackageConfigHelpers)

set(CHARSETRECODE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CharsetRecode)

set(libraries CoreInt Tarsel.io CharsetRecode)
set(runtime_components CoreInt TarselIo CharsetRecode)
foreach(library component IN ZIP_LISTS libraries runtime_components)
  install(TARGETS ${library}
    EXPORT CharsetRecodeTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${component} NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()

install(EXPORT CharsetRecodeTargets NAMESPACE CharsetRecode:: DESTINATION ${CHARSETRECODE_CMAKE_DIR}
  COMPONENT Development)
configure_package_config_file(cmake/CharsetRecodeConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/CharsetRecodeConfig.cmake
  INSTALL_DESTINATION ${CHARSETRECODE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/CharsetRecodeConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/CharsetRecodeConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/CharsetRecodeConfigVersion.cmake
  DESTINATION ${CHARSETRECODE_CMAKE_DIR} COMPONENT Development)

# Relative to where the file lies, so that any --prefix given at install works.
file(RELATIVE_PATH CHARSETRECODE_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" CHARSETRECODE_PC_TO_PREFIX "${CHARSETRECODE_PC_TO_PREFIX}")
# The public headers include utfcpp's and Boost's: a host compiles with their
# include paths too. utfcpp names its own where it ships a .pc file (Debian's
# libutfcpp-dev does not); the compiler's own folders need no -I.
set(CHARSETRECODE_PC_REQUIRES "")
set(CHARSETRECODE_PC_CFLAGS "")
pkg_check_modules(utf8cpp_pc QUIET utf8cpp)
if(utf8cpp_pc_FOUND)
  set(CHARSETRECODE_PC_REQUIRES "Requires: utf8cpp")
  set(header_dependencies Boost::headers)
else()
  set(header_dependencies utf8cpp Boost::headers)
endif()
foreach(dependency IN LISTS header_dependencies)
  get_target_property(directories ${dependency} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(directory IN LISTS directories)
    if(NOT directory IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      string(APPEND CHARSETRECODE_PC_CFLAGS " -I${directory}")
    endif()
  endforeach()
endforeach()
configure_file(cmake/charsetrecode.pc.in ${CMAKE_CURRENT_BINARY_DIR}/charsetrecode.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/charsetrecode.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

# cmake --build BUILD --target uninstall: what cmake --install put there goes.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DCHARSETRECODE_BINARY_DIR=${CMAKE_BINARY_DIR}
    -P ${CMAKE_CURRENT_LIST_DIR}/CharsetRecodeUninstall.cmake
  VERBATIM)
