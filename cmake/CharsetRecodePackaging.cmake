# Debian packages made by CPack (scripts/package runs it): one package per
# install component, each holding whatever that component's install rules
# install, so that a file added to a component lands in its package alone.
# A package per shared library, named after its SONAME, as Debian's policy
# has it.

set(CHARSETRECODE_PACKAGE_COMPONENTS CoreInt TarselIo CharsetRecode Development Tool)
set(CHARSETRECODE_PACKAGE_NAMES libcoreint1 libtarsel.io1 libcharsetrecode1 libcharsetrecode-dev charset-recode)
include(CharsetRecodePythonPackaging)

set(CPACK_PACKAGE_NAME charsetrecode)
set(CPACK_PACKAGE_VENDOR "The CharsetRecode developers")
set(CPACK_PACKAGE_CONTACT "The CharsetRecode developers <charsetrecode@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${CHARSETRECODE_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the binaries link; the packages of this project
# among them come from the components' own dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# dpkg-shlibdeps finds those in the build tree, where they are built.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "")
foreach(library IN ITEMS CoreInt Tarsel.io CharsetRecode)
  get_target_property(directory ${library} BINARY_DIR)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${directory})
endforeach()
# A shlibs file and the ldconfig trigger for each library package.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# dpkg runs ldconfig once, by trigger, after the packages are unpacked. The
# maintainer scripts that CPack would write to run it themselves are replaced
# by empty ones, which are taken out once the packages are made.
foreach(component IN ITEMS COREINT TARSELIO CHARSETRECODE)
  set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
endforeach()
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CharsetRecodeDebianRepack.cmake)
# Manual pages and changelogs compressed, as Debian ships them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CharsetRecodeDebianCompress.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CharsetRecodeCPackOptions.cmake)

set(CPACK_COMPONENT_COREINT_DESCRIPTION "CharsetRecode's core services: paths, call stacks, exceptions
The core layer under libCharsetRecode: the path type, reference counting,
call stacks and the exception classes whose type information hosts catch
across the library boundary.")
set(CPACK_COMPONENT_TARSELIO_DESCRIPTION "CharsetRecode's file streams
The I/O layer under libCharsetRecode: input and output file streams that
report every failed write, also the late ones, and replace a file only once
its new content is whole.")
set(CPACK_COMPONENT_TARSELIO_DEPENDS CoreInt)
set(CPACK_COMPONENT_CHARSETRECODE_DESCRIPTION "detects text encodings and converts any charset to UTF-8
libCharsetRecode tells the encoding of a text file from its byte-order mark
or, through uchardet, from its first bytes, falls back to the legacy code
page of the user's interface language when the content says nothing, and
converts UTF-16 files, and files in any charset iconv knows, into UTF-8,
streaming, in bounded memory.")
set(CPACK_COMPONENT_CHARSETRECODE_DEPENDS CoreInt TarselIo)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "detects text encodings and converts any charset to UTF-8 (development files)
The headers of libCharsetRecode and of the layers under it, the unversioned
shared-library links, the CMake package (find_package(CharsetRecode)) and
the pkg-config file charsetrecode.pc.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS CoreInt TarselIo CharsetRecode)
# What the public headers include, and what pkg-config needs for the .pc file.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libboost-dev (>= 1.74), libutfcpp-dev, libuchardet-dev")
set(CPACK_COMPONENT_TOOL_DESCRIPTION "tells text files' encodings and converts them to UTF-8
charset-recode tells the encoding of each file it is given, from its
byte-order mark or its content, converts files in any charset to UTF-8,
through pipes or in place, and looks up the legacy code page of a language.")
# The tool holds the project's libraries itself (tool/CMakeLists.txt) and
# loads uchardet only when content detection first asks for it, which
# dpkg-shlibdeps, reading what a binary links, does not see: the tool's
# package depends on uchardet as uchardet's own package says a program that
# links its soname should (its shlibs file), as dpkg-shlibdeps would have it.
find_program(CHARSETRECODE_DPKG_QUERY dpkg-query)
get_filename_component(uchardet_directory "${uchardet_LINK_LIBRARIES}" DIRECTORY)
string(REGEX MATCH "^(.+)[.]so[.](.+)$" uchardet_soname_parts "${CHARSETRECODE_UCHARDET_SONAME}")
set(uchardet_shlibs_key "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ")
if(CHARSETRECODE_DPKG_QUERY)
  execute_process(COMMAND ${CHARSETRECODE_DPKG_QUERY} --search "${uchardet_directory}/${CHARSETRECODE_UCHARDET_SONAME}"
    OUTPUT_VARIABLE uchardet_owner RESULT_VARIABLE uchardet_searched ERROR_QUIET)
  string(REGEX REPLACE ":[ ].*" "" uchardet_package "${uchardet_owner}")
  if(uchardet_searched EQUAL 0)
    execute_process(COMMAND ${CHARSETRECODE_DPKG_QUERY} --control-show "${uchardet_package}" shlibs
      OUTPUT_VARIABLE uchardet_shlibs ERROR_QUIET)
  endif()
  string(REGEX MATCH "(^|\n)${uchardet_shlibs_key}([^\n]+)" uchardet_shlibs_line "${uchardet_shlibs}")
  set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${CMAKE_MATCH_2}")
  if(NOT CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS)
    message(WARNING "No Debian package found that ships ${CHARSETRECODE_UCHARDET_SONAME}: "
                    "the tool's package will not depend on it")
  endif()
endif()

set(CPACK_DEBIAN_COREINT_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_TARSELIO_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_CHARSETRECODE_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)

# Each package's copyright file (from LICENSE, in Debian's machine-readable
# format) and changelog, where Debian looks for them. A plain install gets
# LICENSE in its doc folder instead.
option(CHARSETRECODE_DEBIAN_DOCS
  "Install a copyright file and a changelog in share/doc/PACKAGE for each Debian package" OFF)
foreach(component package IN ZIP_LISTS CHARSETRECODE_PACKAGE_COMPONENTS CHARSETRECODE_PACKAGE_NAMES)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endforeach()
if(CHARSETRECODE_DEBIAN_DOCS)
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
  # The title and the copyright line, the first four lines with their blanks,
  # are the copyright file's own fields.
  list(SUBLIST license_lines 4 -1 license_lines)
  set(CHARSETRECODE_LICENSE_TEXT "")
  foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
      string(APPEND CHARSETRECODE_LICENSE_TEXT " .\n")
    else()
      string(APPEND CHARSETRECODE_LICENSE_TEXT " ${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" CHARSETRECODE_LICENSE_TEXT "${CHARSETRECODE_LICENSE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)
  foreach(component package IN ZIP_LISTS CHARSETRECODE_PACKAGE_COMPONENTS CHARSETRECODE_PACKAGE_NAMES)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  endforeach()
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Development)
endif()

include(CPack)
