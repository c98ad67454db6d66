# charsetrecode_install_rpath(TARGET DESTINATION): where TARGET, installed
# into DESTINATION, finds the project's libraries once installed. Into a
# directory the dynamic linker searches anyway (/usr, as the Debian packages
# install), nothing: an installed binary carries no RUNPATH there. Anywhere
# else (/usr/local, /opt/...), the way from DESTINATION to the library folder,
# relative to $ORIGIN, so that any --prefix given at install works. The build
# tree keeps the RUNPATH CMake gives it either way.
function(charsetrecode_install_rpath target destination)
  set(libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
  if(libdir IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES OR libdir IN_LIST CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "")
    return()
  endif()
  file(RELATIVE_PATH to_libdir "/prefix/${destination}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
  if(to_libdir STREQUAL "")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  else()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libdir}")
  endif()
endfunction()
