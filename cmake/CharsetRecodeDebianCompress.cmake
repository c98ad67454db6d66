# Run by CPack on its staging folders before it makes the packages: manual
# pages and changelogs compressed as Debian ships them (gzip -9n: no name or
# time stamp in the archive, so the packages come out the same each time).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(file MATCHES "/share/man/.*[^z]$|/share/doc/[^/]+/changelog$" AND NOT IS_SYMLINK "${file}")
    execute_process(COMMAND gzip -9n "${file}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
