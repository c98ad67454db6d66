// The Python module charsetrecode._charsetrecode: the library's decision
// and conversion, and convert_file's replacement of files, each call
// reading and converting with the GIL released.

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>
#include <CharsetRecode/Replacement/FileReplacement.h>
#include <Tarsel/Exception.h>

#include "Conversions.h"
#include "ListAndConvert.h"
#include "MemoryFiles.h"

namespace py = pybind11;

namespace charsetrecode_python {

using Tarsel::ioPath;
using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;

namespace {

// What a call reads: bytes in memory, or the file a path names. The bytes
// of a bytes object are its own, which lives while the call does; those of
// a buffer that may change are copied.
struct Source {
  std::string_view borrowed;
  std::optional<std::string> path;
  std::string copied;
  bool isCopy = false;

  // The view is made on each call and not kept in a field: a view of copied stored beside it could
  // point into the old object once a Source is moved, as a short string keeps its characters
  // inside itself.
  std::string_view Bytes() const { return isCopy ? std::string_view(copied) : borrowed; }

  // A path wins over bytes; SourceOf fills only one of them. For bytes the stream stands on the
  // thread's single memory file, so callers let it go before they return.
  boost::intrusive_ptr<DataInputFile> Open() const {
    return path ? DataInputFile::Create(ioPath(*path)) : InputOfBytes(Bytes());
  }
};

// Bytes and bytes-like objects are the data; str and os.PathLike objects
// name a file, encoded as the file system's names are.
Source SourceOf(const py::handle& data) {
  // Asked first, because a bytes object would also pass the buffer test below and be copied for
  // nothing. The view points into the Python object, so a Source must not outlive the call's
  // argument.
  if (py::isinstance<py::bytes>(data))
    return {data.cast<std::string_view>(), std::nullopt, {}, false};
  // str has no __fspath__ of its own, so it needs its own test beside the one for os.PathLike
  // objects.
  if (py::isinstance<py::str>(data) || py::hasattr(data, "__fspath__")) {
    // fsencode calls __fspath__ where there is one and gives bytes, so a name with bytes that are
    // no valid text reaches the library unchanged. An error raised in it leaves here as a Python
    // exception.
    const py::bytes name = py::module_::import("os").attr("fsencode")(data);
    return {{}, std::string(name), {}, false};
  }
  if (PyObject_CheckBuffer(data.ptr())) {
    // Copied while the GIL is held: a bytearray may change once it is not.
    const py::buffer_info view = py::reinterpret_borrow<py::buffer>(data).request();
    if (view.ndim > 1 && !PyBuffer_IsContiguous(view.view(), 'C'))
      throw py::type_error("the data must be a contiguous buffer");
    // The view's size counts items, not bytes, hence the product: 3 items of 4 bytes make a string
    // of 12 bytes. isCopy is set here alone, so that Bytes() reads the copy.
    return {{}, std::nullopt,
            std::string(static_cast<const char*>(view.ptr), static_cast<std::size_t>(view.size * view.itemsize)), true};
  }
  throw py::type_error("expected bytes, a bytes-like object, str or os.PathLike, not " +
                       std::string(py::str(py::type::handle_of(data).attr("__name__"))));
}

// Unlike SourceOf, this takes bytes as a name and not as data, since fsencode hands bytes back as
// they are. It runs Python code, so it is called before the GIL is released.
std::string PathForFile(const py::handle& path) {
  const py::bytes name = py::module_::import("os").attr("fsencode")(path);
  return std::string(name);
}

// ---- failures

// A text of the library's, which may hold a file's name as the system gave
// it: each byte that is no UTF-8 becomes a lone surrogate, as os.fsdecode
// makes it, so that telling a failure never fails itself.
py::str Text(const std::string& text) {
  // The decoder returns a new reference, which reinterpret_steal takes over without counting it
  // again. A byte 0xFF in a file name, for example, becomes U+DCFF.
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape"));
}

// Looked up when a failure is reported, not kept in a static, so no Python reference is left to be
// dropped after the interpreter has ended.
py::object RecodeErrorType() { return py::module_::import("charsetrecode._errors").attr("RecodeError"); }

// Calls RecodeError with the reason, the offset and the charset, an absent one arriving as None
// through pybind11/stl.h. It sets Python's error indicator and returns without throwing, which is
// what pybind11 expects of an exception translator.
void RaiseRecodeError(const std::string& reason, std::optional<std::uint64_t> offset,
                      std::optional<std::string> charset = std::nullopt) {
  const py::object error = RecodeErrorType()(Text(reason), offset, charset);
  PyErr_SetObject(RecodeErrorType().ptr(), error.ptr());
}

// OSError(errno, text) makes the subclass of the errno (FileNotFoundError,
// PermissionError, ...). The text is the library's description, which
// names the file; the system's reason is added where it does not give it.
void RaiseOsError(int error, std::string message) {
  // The reason is added only where the message does not already end in it: "Cannot open a" becomes
  // "Cannot open a: No such file or directory", while a message with that ending stays as it is.
  // The sizes are compared first because the subtraction would otherwise wrap around for a message
  // shorter than the reason, and compare would throw for a position past the end.
  const std::string reason = std::system_category().message(error);
  if (message.size() < reason.size() || message.compare(message.size() - reason.size(), reason.size(), reason) != 0)
    message += ": " + reason;
  const py::object os = py::module_::import("builtins").attr("OSError");
  const py::object raised = os(error, Text(message));
  // The base class is named here, but the value is already an instance, so an except clause
  // matches the instance's own class, such as FileNotFoundError.
  PyErr_SetObject(PyExc_OSError, raised.ptr());
}

// One Python exception for each failure of the library: RecodeError for
// the text's, OSError for the system's.
void TranslateFailures(std::exception_ptr failure) {
  // The first clause that fits wins, so a type derived from another here must stand above it. What
  // no clause fits, such as the type_error and value_error thrown in this module, leaves this
  // function again, and pybind11 passes it on to its other translators.
  try {
    std::rethrow_exception(failure);
  } catch (const Tarsel::Core::InvalidCharsetInput& invalid) {
    // With the charset EUC-JP and offset 12 the text reads "invalid EUC-JP sequence at byte 12".
    // Offset and charset are also handed over as values, so that a caller need not parse the text.
    RaiseRecodeError(std::string(invalid.incomplete() ? "incomplete " : "invalid ") + invalid.charset() +
                         " sequence at byte " + std::to_string(invalid.byte_offset()),
                     invalid.byte_offset(), invalid.charset());
  } catch (const Tarsel::Core::InvalidUtf16Sequence& invalid) {
    RaiseRecodeError("invalid UTF-16 sequence at byte " + std::to_string(invalid.byte_offset()), invalid.byte_offset(),
                     std::string("UTF-16"));
  } catch (const Tarsel::Core::UndecidedCharset& undecided) {
    // There is an offset but no charset to name, so the error's charset stays None.
    RaiseRecodeError(undecided.reason() + " (from byte " + std::to_string(undecided.byte_offset()) + ")",
                     undecided.byte_offset());
  } catch (const Tarsel::Core::UnsupportedCharset& unsupported) {
    // Here it is the other way round: the charset is known, but no place in the input is to blame,
    // so the offset is None.
    RaiseRecodeError(unsupported.what(), std::nullopt, unsupported.charset());
  } catch (const Refusal& refused) {
    RaiseRecodeError(refused.what(), std::nullopt);
  } catch (const Tarsel::Core::LeftAsItIs& left) {
    RaiseRecodeError(left.what(), std::nullopt);
  } catch (const Tarsel::Core::RefusedLink& refused) {
    RaiseRecodeError(std::string(refused.what()) + ", left as it is", std::nullopt);
  } catch (const Tarsel::Core::IOException& failure) {
    // get_error_info gives a null pointer when the exception carries no such detail. Without an
    // errno the error is told as EIO, and without a description the text is what().
    const int* error = boost::get_error_info<boost::errinfo_errno>(failure);
    const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(failure);
    RaiseOsError(error != nullptr ? *error : EIO, description != nullptr ? *description : failure.what());
  } catch (const std::system_error& failure) {
    RaiseOsError(failure.code().value(), failure.what());
  }
}

// ---- the calls

CharsetDecision Decide(const py::handle& data, std::optional<std::uint64_t> sample) {
  // The argument is turned into a Source while the GIL is held, since that calls into Python; only
  // then is the GIL released for reading and deciding. The result is a plain C++ value, so no
  // Python object is touched meanwhile.
  const Source source = SourceOf(data);
  Tarsel::Core::DecisionOptions options;
  // None leaves the sample size at the library's default.
  if (sample)
    options.sampleSize = *sample;
  // The destructor takes the GIL back on every way out, a thrown exception included, so
  // TranslateFailures runs with it held. The stream is a temporary of the return statement and is
  // gone before that.
  const py::gil_scoped_release released;
  return CharsetEncoding::DecideCharset(*source.Open(), options);
}

// The UTF-8, and how many bytes at the end carried no character.
// How a call asked to read its input.
struct Reading {
  std::optional<std::string> from;
  bool rereadUtf8 = false;
  bool force = false;
};

// Shared by the calls on bytes and by ConvertFile, so that both read their input by the same
// settings. It builds a whole new request, so a caller sets further fields only afterwards.
ConversionRequest RequestOf(const Reading& reading, bool mark, bool keepDeclarations) {
  ConversionRequest request;
  request.from = reading.from.value_or("");
  request.choice.rereadUtf8 = reading.rereadUtf8;
  request.choice.force = reading.force;
  request.options.mark = mark;
  request.options.keepDeclarations = keepDeclarations;
  return request;
}

// Does the work of to_utf8 and to_utf8_bytes: choose how to read the input, convert it into the
// thread's memory file, then copy the result out. No Python object may be used below the release
// of the GIL, which is why the warning about a lone byte is left to the callers.
std::pair<std::string, std::uint64_t> ConvertedBytes(const py::handle& data, const Reading& reading, bool mark,
                                                     bool keepDeclarations) {
  const ConversionRequest request = RequestOf(reading, mark, keepDeclarations);
  const Source source = SourceOf(data);
  const py::gil_scoped_release released;
  // Declared after the release, so input and output are both destroyed before the GIL is taken
  // back, and before the bytes in source that the input was made from.
  const auto input = source.Open();
  // A lambda called on the spot lets choice be const and keeps the try block around the choosing
  // alone. Binary input is thrown again with words that fit this call, as there is no file here to
  // leave alone.
  const ConversionChoice choice = [&] {
    try {
      return ChooseConversion(*input, request);
    } catch (const BinaryInput& binary) {
      throw BinaryInput(std::string(binary.what()) + ", no text to convert");
    }
  }();
  MemoryOutput output;
  // The conversion must be over before Contents() is read, for it finishes the output;
  // bytesLeftOut is all that is kept of its result.
  const std::uint64_t leftOut =
      CharsetEncoding::ConvertToUtf8(*input, output.Stream(), choice, request.options).bytesLeftOut;
  // Contents() returns a string of its own, made before output is destroyed, so the result does
  // not depend on the memory file, which the thread's next call empties.
  return {output.Contents(), leftOut};
}

// As the tool says it: the text is converted, and the lone byte is told.
void WarnOfALoneByte(std::uint64_t leftOut) {
  // PyErr_WarnEx returns nonzero when the caller's warning filters turn the warning into an error.
  // The Python exception is then already set, and error_already_set carries it out, so the caller
  // gets that exception and not the converted text. Five bytes of UTF-16, for example, are two
  // whole units and one byte left over.
  if (leftOut != 0 && PyErr_WarnEx(PyExc_UnicodeWarning, "ignored the lone last byte of its UTF-16 text", 1) != 0)
    throw py::error_already_set();
}

// The mark is always off here: the UTF-8 decoder keeps a leading mark as the character U+FEFF,
// which would then stand at the start of the str.
py::str ToUtf8(const py::handle& data, const std::optional<std::string>& from, bool rereadUtf8, bool force,
             bool keepDeclarations) {
  const auto [utf8, leftOut] = ConvertedBytes(data, {from, rereadUtf8, force}, false, keepDeclarations);
  WarnOfALoneByte(leftOut);
  return py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "strict"));
}

// Differs from ToUtf8 in that the caller may ask for a mark and the UTF-8 is handed over without
// being decoded.
py::bytes ToUtf8Bytes(const py::handle& data, const std::optional<std::string>& from, bool rereadUtf8, bool force,
                      bool mark, bool keepDeclarations) {
  const auto [utf8, leftOut] = ConvertedBytes(data, {from, rereadUtf8, force}, mark, keepDeclarations);
  WarnOfALoneByte(leftOut);
  return py::bytes(utf8);
}

// What convert_file did, and the name of the file written or left as the
// caller gave it (str, bytes or os.PathLike), handed back as it came: a
// name is never decoded once the file is written.
struct NamedConversion : FileConversion {
  // The py::object counts a Python reference, so such an object is made, moved and destroyed only
  // with the GIL held.
  NamedConversion(FileConversion done, py::object name) : FileConversion(std::move(done)), given(std::move(name)) {}
  py::object given;
};

// Checks the arguments and fills the request first, so a wrong one raises before a file is opened.
// The names are then encoded, the GIL is released for the conversion alone, and the result is
// joined with the name the caller gave.
NamedConversion ConvertFile(const py::handle& source, const py::handle& destination, bool inPlace,
                            const std::optional<std::string>& from, bool rereadUtf8, bool force,
                            std::optional<bool> mark, bool keepDeclarations, bool breakLinks, bool dropAttributes,
                            bool sync, const std::string& to, const std::string& unrepresentable) {
  // True for both wrong pairs: in_place=True with a dst (true == true), and in_place=False without
  // one (false == false). The other two pass.
  if (inPlace == !destination.is_none())
    throw py::value_error(inPlace ? "in_place=True converts src onto itself: give no dst"
                                  : "give dst, or in_place=True to replace src");
  FileRequest request;
  // This comes before the assignments below, since it replaces the whole conversion request.
  request.conversion = RequestOf({from, rereadUtf8, force}, mark.value_or(false), keepDeclarations);
  // Kept as an optional beside the plain flag, so that a mark not spoken of can be told from
  // mark=False.
  request.conversion.mark = mark;
  // The checks below compare the name TargetName returns, not the caller's spelling; an empty one
  // means that there is no such target.
  request.conversion.to = Tarsel::Core::CharsetEncoding::TargetName(to);
  if (request.conversion.to.empty())
    throw py::value_error("to=" + to + " is no charset iconv writes");
  // Whole names are compared, so UTF-16LE, which fixes the byte order by its name, does not count
  // as markable.
  const bool markable = request.conversion.to == "UTF-8" || request.conversion.to == "UTF-16" ||
                        request.conversion.to == "UTF-32";
  // Only an explicit True is refused; None and False go with any target.
  if (mark.value_or(false) && !markable)
    throw py::value_error("mark=True goes with to='UTF-8', 'UTF-16' or 'UTF-32'; " + request.conversion.to +
                          " has no byte-order mark");
  // The default differs from that of options.mark: with mark=None this is true and options.mark is
  // false, while an explicit True or False sets both alike.
  request.conversion.options.unicodeMark = mark.value_or(true);
  // "fail" assigns nothing and so relies on the option's default. Any other word is refused, so a
  // misspelt one cannot pass for "fail".
  if (unrepresentable == "replace")
    request.conversion.options.unrepresentable = Tarsel::Core::Unrepresentable::Replace;
  else if (unrepresentable == "drop")
    request.conversion.options.unrepresentable = Tarsel::Core::Unrepresentable::Drop;
  else if (unrepresentable != "fail")
    throw py::value_error("unrepresentable is 'fail', 'replace' or 'drop', not " + unrepresentable);
  request.breakLinks = breakLinks;
  request.dropAttributes = dropAttributes;
  request.sync = sync;
  const std::string sourcePath = PathForFile(source);
  const std::string destinationPath = inPlace ? std::string() : PathForFile(destination);
  // Declared outside the block so that it outlives the release of the GIL; the block ends, and the
  // GIL is held again, before the Python name is touched below.
  FileConversion done;
  {
    const py::gil_scoped_release released;
    done = inPlace ? ConvertInPlace(sourcePath, request) : ConvertInto(sourcePath, destinationPath, request);
  }
  // reinterpret_borrow adds a reference to the caller's object, which therefore lives as long as
  // the result does.
  return NamedConversion(std::move(done), py::reinterpret_borrow<py::object>(inPlace ? source : destination));
}

// The returned literals live as long as the program, so callers may keep the pointer. The switch
// has no default, which lets a compiler warn when a new action is not handled; Skipped leaves it
// for the last return.
const char* ActionName(FileConversion::Action action) {
  switch (action) {
  case FileConversion::Converted:
    return "converted";
  case FileConversion::AlreadyUtf8:
    return "already UTF-8";
  case FileConversion::Skipped:
    break;
  }
  return "skipped";
}

// The library's structs use an empty string for "nothing to say"; the properties below pass it
// through here so that Python sees None.
std::optional<std::string> NoneIfEmpty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

} // namespace charsetrecode_python

// Runs once, when Python imports the module. A base class must be registered before its subclass,
// so _Conversion stands above FileConversion. No class here gets an init, so Python code receives
// these objects but cannot construct them.
PYBIND11_MODULE(_charsetrecode, module) {
  using namespace charsetrecode_python;
  using Tarsel::Core::WeighedCandidate;
  module.doc() = "The charset decision and the conversion to UTF-8 of libCharsetRecode.";
  // pybind11 asks the translator registered last first, so this one sees a failure before the
  // built-in ones, which would turn a std::runtime_error such as LeftAsItIs into a plain
  // RuntimeError.
  py::register_exception_translator(TranslateFailures);

  py::class_<WeighedCandidate>(module, "Candidate", "A charset weighed against the others, and what became of it.")
      .def_property_readonly("charset", [](const WeighedCandidate& c) { return c.charset; })
      .def_property_readonly("lost_because", [](const WeighedCandidate& c) { return NoneIfEmpty(c.lostBecause); },
                             "Why it lost; None for the charset taken and those that read the same text.")
      .def("__repr__", [](const WeighedCandidate& c) {
        // Python's own repr does the quoting and escaping, and prints None bare:
        // Candidate('KOI8-R', lost_because=None).
        return "Candidate(" + std::string(py::repr(py::str(c.charset))) + ", lost_because=" +
               std::string(py::repr(py::cast(NoneIfEmpty(c.lostBecause)))) + ")";
      });

  py::class_<CharsetDecision>(module, "Decision", "A decision of the charset, with what it was made from.")
      .def_property_readonly("charset", [](const CharsetDecision& d) { return NoneIfEmpty(d.charset); },
                             "The iconv name to read the input as; None when there is no answer.")
      .def_property_readonly("basis", [](const CharsetDecision& d) { return Tarsel::Core::DecisionBasisName(d.basis); },
                             "'mark', 'empty input' or 'content'.")
      .def_property_readonly("language", [](const CharsetDecision& d) { return NoneIfEmpty(d.language); },
                             "The language the content was read as, a tag ('ru'); None without a language model.")
      .def_property_readonly("language_name", [](const CharsetDecision& d) { return NoneIfEmpty(d.languageName); })
      .def_property_readonly("margin", [](const CharsetDecision& d) { return d.marginBits; },
                             "How far the answer's reading led the likeliest reading of other text, in bits "
                             "(2**margin times as likely); 0 when no other reading came near.")
      .def_property_readonly("bits_per_character", [](const CharsetDecision& d) { return d.bitsPerCharacter; })
      .def_property_readonly("candidates", [](const CharsetDecision& d) { return d.candidates; })
      .def_property_readonly("reason", [](const CharsetDecision& d) { return NoneIfEmpty(d.reason); },
                             "Why there is no answer; or, with one, what settled it.")
      .def_property_readonly("binary", [](const CharsetDecision& d) { return d.binaryData; },
                             "No answer, for the content is binary data.")
      .def_property_readonly("ascii_so_far", [](const CharsetDecision& d) { return d.asciiSoFar; })
      .def_property_readonly("bytes_examined", [](const CharsetDecision& d) { return d.bytesExamined; })
      .def_property_readonly("non_ascii_bytes", [](const CharsetDecision& d) { return d.nonAsciiBytes; })
      .def("__bool__", &CharsetDecision::Answered)
      .def("__repr__", [](const CharsetDecision& d) {
        // The basis comes from a fixed set of names and is quoted by hand; the other values go
        // through Python's repr. Without an answer it may read Decision(charset=None,
        // basis='content', language=None, margin=0.0).
        return "Decision(charset=" + std::string(py::repr(py::cast(NoneIfEmpty(d.charset)))) + ", basis='" +
               Tarsel::Core::DecisionBasisName(d.basis) + "', language=" +
               std::string(py::repr(py::cast(NoneIfEmpty(d.language)))) + ", margin=" +
               std::string(py::repr(py::float_(d.marginBits))) + ")";
      });

  // Registered under a name of its own so that its subclass, the one
  // convert_file returns, is FileConversion.
  py::class_<FileConversion>(module, "_Conversion", "What convert_file did with a file.")
      .def_property_readonly("action",
                             [](const FileConversion& f) {
                               // The name is built from the target, since ActionName knows only
                               // UTF-8: for a file that was already in UTF-16 with to='UTF-16'
                               // this gives "already UTF-16".
                               return f.action == FileConversion::AlreadyUtf8 ? "already " + f.to
                                                                              : std::string(ActionName(f.action));
                             },
                             "'converted', 'already UTF-8' (or the charset of to=) or 'skipped' (binary data, in "
                             "place).")
      .def_property_readonly("charset",
                             [](const FileConversion& f) { return f.choice ? NoneIfEmpty(f.choice->charset) : std::nullopt; })
      .def_property_readonly("basis",
                             [](const FileConversion& f) {
                               // A result may hold no choice; charset, basis and decision are then
                               // all None, and the test must come before the choice is read.
                               return f.choice ? std::optional<std::string>(Tarsel::Core::DecisionBasisName(f.choice->basis))
                                               : std::nullopt;
                             },
                             "'mark', 'content', 'empty input' or 'named'.")
      .def_property_readonly("decision",
                             [](const FileConversion& f) {
                               return f.choice ? std::optional<CharsetDecision>(f.choice->decision) : std::nullopt;
                             })
      .def_property_readonly("bytes_read", [](const FileConversion& f) { return f.result.bytesRead; })
      .def_property_readonly("bytes_written", [](const FileConversion& f) { return f.result.bytesWritten; })
      .def_property_readonly("characters_replaced", [](const FileConversion& f) { return f.result.charactersReplaced; })
      .def_property_readonly("characters_dropped", [](const FileConversion& f) { return f.result.charactersDropped; })
      .def_property_readonly("declarations",
                             [](const FileConversion& f) {
                               // A new list is built on each access, so changing it in Python does
                               // not alter the result.
                               py::list rewritten;
                               for (const auto& declaration : f.result.declarations)
                                 rewritten.append(py::make_tuple(declaration.kind, declaration.charset));
                               return rewritten;
                             },
                             "The declarations now naming UTF-8: (kind, the charset they named before).")
      .def_property_readonly("reason", [](const FileConversion& f) { return NoneIfEmpty(f.reason); })
      .def_property_readonly("bytes_left_out", [](const FileConversion& f) { return f.result.bytesLeftOut; },
                             "Bytes at the end that carried no character and were left out: 1 for UTF-16 of "
                             "an odd length into dst (in place, such a file is left as it is).");
  py::class_<NamedConversion, FileConversion>(module, "FileConversion", "What convert_file did with a file.")
      .def_property_readonly("path", [](const NamedConversion& f) { return f.given; },
                             "The file written or left, named as it was given.")
      .def("__repr__", [](const NamedConversion& f) {
        // The name is shown by its own repr, so one given as bytes appears as b'...' and needs no
        // decoding.
        return "FileConversion(" + std::string(py::repr(f.given)) + ", action='" + ActionName(f.action) +
               "', charset=" +
               std::string(py::repr(py::cast(f.choice ? NoneIfEmpty(f.choice->charset) : std::nullopt))) + ")";
      });

  // What follows kw_only must be passed by name, so options can be added or reordered later
  // without breaking callers.
  module.def("decide", &Decide, py::arg("data"), py::kw_only(), py::arg("sample") = py::none(),
             "The charset to read data (bytes, or a path) as, decided with its evidence.");
  // The argument is from_ because from is a Python keyword. There is no mark argument, as ToUtf8
  // leaves the mark off.
  module.def("to_utf8", &ToUtf8, py::arg("data"), py::kw_only(), py::arg("from_") = py::none(),
             py::arg("reread_utf8") = false, py::arg("force") = false, py::arg("keep_declarations") = false,
             "data (bytes, or a path) as text.");
  module.def("to_utf8_bytes", &ToUtf8Bytes, py::arg("data"), py::kw_only(), py::arg("from_") = py::none(),
             py::arg("reread_utf8") = false, py::arg("force") = false, py::arg("mark") = false,
             py::arg("keep_declarations") = false, "data (bytes, or a path) as UTF-8 bytes.");
  // Only src and dst may be given by position. mark defaults to None, not False as in
  // to_utf8_bytes, because ConvertFile treats the two differently.
  module.def("convert_file", &ConvertFile, py::arg("src"), py::arg("dst") = py::none(), py::kw_only(),
             py::arg("in_place") = false, py::arg("from_") = py::none(), py::arg("reread_utf8") = false,
             py::arg("force") = false, py::arg("mark") = py::none(),
             py::arg("keep_declarations") = false, py::arg("break_links") = false,
             py::arg("drop_attributes") = false, py::arg("sync") = true, py::arg("to") = "UTF-8",
             py::arg("unrepresentable") = "fail",
             "Converts the file src into dst, or in place, as charset-recode convert --to does (to-utf8 "
             "by default).");
  // Called last, when the classes above are registered, so what it adds can use them in its
  // signatures.
  AddListAndConvert(module);
}
