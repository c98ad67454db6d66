#include "ListAndConvert.h"

#include <optional>
#include <string>

#include <pybind11/stl.h>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/CharsetList.h>

#include "Conversions.h"
#include "MemoryFiles.h"

namespace py = pybind11;

namespace charsetrecode_python {

namespace {

using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ConversionOptions;
using Tarsel::Core::Unrepresentable;

py::list ListCharsets(bool all) {
  py::list charsets;
  if (all) {
    for (const Tarsel::Core::ConvertibleCharset& charset : Tarsel::Core::ConvertibleCharsets())
      charsets.append(py::dict(py::arg("charset") = charset.name, py::arg("aliases") = charset.aliases));
    return charsets;
  }
  for (const Tarsel::Core::DecidedCharset& charset : Tarsel::Core::DecidedCharsets())
    charsets.append(py::dict(py::arg("charset") = charset.name, py::arg("script") = charset.script,
                             py::arg("languages") = charset.languages, py::arg("aliases") = charset.aliases));
  return charsets;
}

Unrepresentable UnrepresentableOf(const std::string& name) {
  if (name == "fail")
    return Unrepresentable::Fail;
  if (name == "replace")
    return Unrepresentable::Replace;
  if (name == "drop")
    return Unrepresentable::Drop;
  throw py::value_error("unrepresentable is 'fail', 'replace' or 'drop', not " + std::string(py::repr(py::str(name))));
}

// A text's own failures that the module's translator does not know: raised
// here as the RecodeError it raises for the others.
[[noreturn]] void RaiseRecodeError(const std::string& reason, std::optional<std::uint64_t> offset,
                                   const std::optional<std::string>& charset) {
  const py::object type = py::module_::import("charsetrecode._errors").attr("RecodeError");
  const py::object error = type(reason, offset, charset);
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

// data from `from` (or the charset the library's policy chooses) to `to`, as the library
// converts: the converted bytes, and each character `to` lacks failed,
// replaced or dropped as `unrepresentable` says.
py::bytes Convert(const py::object& data, const std::string& to, const std::optional<std::string>& from, bool force, bool mark,
                  bool keepDeclarations, bool unicodeMark, const std::string& unrepresentable) {
  if (py::isinstance<py::str>(data))
    throw py::type_error("convert takes bytes, not str: encode the text, or use to_utf8 for a file's path");
  if (!PyObject_CheckBuffer(data.ptr()))
    throw py::type_error("convert takes bytes or a bytes-like object, not " +
                         std::string(py::str(py::type::handle_of(data).attr("__name__"))));
  if (to.empty() || (from && from->empty()))
    throw py::value_error("a charset name is empty");
  ConversionOptions options;
  options.mark = mark;
  options.keepDeclarations = keepDeclarations;
  options.unicodeMark = unicodeMark;
  options.unrepresentable = UnrepresentableOf(unrepresentable);
  // Copied while the GIL is held: a bytearray may change once it is not.
  const py::buffer_info view = py::reinterpret_borrow<py::buffer>(data).request();
  if (view.ndim > 1 && !PyBuffer_IsContiguous(view.view(), 'C'))
    throw py::type_error("the data must be a contiguous buffer");
  const std::string bytes(static_cast<const char*>(view.ptr), static_cast<std::size_t>(view.size * view.itemsize));
  std::string converted;
  try {
    const py::gil_scoped_release released;
    const auto input = InputOfBytes(bytes);
    MemoryOutput output;
    // By the library's conversion policy, as to_utf8 and the tool: a named
    // charset checked, or the decision over all of the data.
    ConversionRequest request;
    request.from = from.value_or("");
    request.choice.force = force;
    const Tarsel::Core::ConversionChoice choice = ChooseConversion(*input, request);
    CharsetEncoding::Convert(*input, output.Stream(), choice, to, options);
    converted = output.Contents();
  } catch (const Tarsel::Core::UnrepresentableCharacter& lacking) {
    RaiseRecodeError(lacking.what(), lacking.byte_offset(), lacking.charset());
  }
  return py::bytes(converted);
}

} // namespace

void AddListAndConvert(py::module_& module) {
  module.def("list_charsets", &ListCharsets, py::kw_only(), py::arg("all") = false,
             "The charsets a decision weighs, each a dict of its charset, script, languages and aliases; with "
             "all=True every charset iconv converts, with its aliases: what charset-recode list shows.");
  module.def("convert", &Convert, py::arg("data"), py::kw_only(), py::arg("to"), py::arg("from_") = py::none(),
             py::arg("force") = false, py::arg("mark") = false, py::arg("keep_declarations") = false, py::arg("unicode_mark") = true,
             py::arg("unrepresentable") = "fail",
             "data (bytes) from from_ (None: the charset decided) to the charset to, as bytes.");
}

} // namespace charsetrecode_python
