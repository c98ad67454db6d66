# Removes what `cmake --install` put in place, as its manifests in the build
# folder list it (install_manifest.txt, and one per component installed
# alone), then the folders of the project's own that are left empty; a
# folder it shares with others (bin, lib, share/man) stays. Then the
# manifests, which name nothing any more.
#   cmake -DCHARSETRECODE_BINARY_DIR=DIR -P CharsetRecodeUninstall.cmake
file(GLOB manifests "${CHARSETRECODE_BINARY_DIR}/install_manifest*.txt")
if(NOT manifests)
  message(FATAL_ERROR "Nothing to uninstall: ${CHARSETRECODE_BINARY_DIR} has no install_manifest.txt (cmake --install writes it)")
endif()

set(folders "")
foreach(manifest IN LISTS manifests)
  file(STRINGS "${manifest}" installed)
  foreach(path IN LISTS installed)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(STATUS "Removing ${path}")
      file(REMOVE "${path}")
    endif()
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND folders "${folder}")
  endforeach()
endforeach()

# Deepest first, so that a folder emptied of its subfolders goes too.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  while(folder MATCHES "/(CharsetRecode|Tarsel|charsetrecode)(/|$)" AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*" "${folder}/.*")
    if(left)
      break()
    endif()
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
file(REMOVE ${manifests})
