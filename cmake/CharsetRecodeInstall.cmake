include(CMakePackageConfigHelpers)

set(CHARSETRECODE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CharsetRecode)

install(TARGETS CoreInt Tarsel.io CharsetRecode
  EXPORT CharsetRecodeTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT CharsetRecodeTargets NAMESPACE CharsetRecode:: DESTINATION ${CHARSETRECODE_CMAKE_DIR})
configure_package_config_file(cmake/CharsetRecodeConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/CharsetRecodeConfig.cmake
  INSTALL_DESTINATION ${CHARSETRECODE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/CharsetRecodeConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/CharsetRecodeConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/CharsetRecodeConfigVersion.cmake
  DESTINATION ${CHARSETRECODE_CMAKE_DIR})

# Relative to where the file lies, so that any --prefix given at install works.
file(RELATIVE_PATH CHARSETRECODE_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" CHARSETRECODE_PC_TO_PREFIX "${CHARSETRECODE_PC_TO_PREFIX}")
configure_file(cmake/charsetrecode.pc.in ${CMAKE_CURRENT_BINARY_DIR}/charsetrecode.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/charsetrecode.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
