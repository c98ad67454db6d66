#pragma once

#include <pybind11/pybind11.h>

namespace charsetrecode_python {

// list_charsets() and convert(data, to=..., from_=...): the library's lists
// of charsets, and its conversion between any two charsets, bytes to bytes.
void AddListAndConvert(pybind11::module_& module);

} // namespace charsetrecode_python
