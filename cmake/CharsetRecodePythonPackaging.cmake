# The Debian package of the Python package, python3-charsetrecode, when it
# is built: the module for Debian's Python 3 of this build, over the
# library's own package.
if(NOT TARGET _charsetrecode)
  return()
endif()
list(APPEND CHARSETRECODE_PACKAGE_COMPONENTS Python)
list(APPEND CHARSETRECODE_PACKAGE_NAMES python3-charsetrecode)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "tells text's charset and converts it to UTF-8 (Python 3)
The Python package charsetrecode: libCharsetRecode's decision of a charset,
with its evidence, the conversion of bytes and files to UTF-8, the
replacement of files in place as charset-recode makes it, and a detect()
in the shape of chardet's. Every call releases the GIL while it works.")
set(CPACK_COMPONENT_PYTHON_DEPENDS CoreInt TarselIo CharsetRecode)
# The module is built for one version of Python's ABI.
math(EXPR python_next_minor "${CHARSETRECODE_PYTHON_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= ${CHARSETRECODE_PYTHON_MAJOR}.${CHARSETRECODE_PYTHON_MINOR}~), python3 (<< ${CHARSETRECODE_PYTHON_MAJOR}.${python_next_minor})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
