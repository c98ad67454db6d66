// The C interface: each entry runs the library's own operation inside one
// catch that turns what it throws into the error code of that failure and
// its message, so that no exception crosses into C. Nothing is kept
// between calls: the handles hold all.

#include <CharsetRecode/charsetrecode.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include <Tarsel/Exception.h>
#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>

#include "MemoryStreams.h"

// Gives C callers charset decision and conversion through opaque handles and status codes. An
// entry that can fail runs a lambda in Guarded: it checks its arguments, opens the input from a
// path, a descriptor or memory, and hands it to Decided or ConvertStream. The decision accessors
// then read the handle, and the strings they take from it last only until that handle is freed.
// Error and decision handles go out by release() and are deleted by their own free functions,
// while converted text comes from malloc and goes back through charsetrecode_free.
struct charsetrecode_error {
  charsetrecode_status status;
  // Owned by the handle: charsetrecode_error_message returns a pointer into it, which ends with
  // charsetrecode_error_free.
  std::string message;
};

// Holds the decision by value, so the charset, language and reason strings live exactly as long as
// the handle does.
struct charsetrecode_decision {
  Tarsel::Core::CharsetDecision decision;
};

namespace {

using namespace Tarsel::Core;

// A failure the interface finds itself, before the library is asked.
class ArgumentError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// No charset named, and the decision of the input has no answer.
class NoAnswer : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The host layer's description, and the system's reason where it does not
// give it already.
std::string IoMessage(const IOException& failure) {
  const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(failure);
  // Without an attached description there is only the exception's general text to give.
  if (description == nullptr)
    return failure.what();
  const int* error = boost::get_error_info<boost::errinfo_errno>(failure);
  if (error == nullptr)
    return *description;
  const std::string reason = std::system_category().message(*error);
  // Compares the tail: a description ending in "No such file or directory" stays as it is when
  // that is the reason, any other gets ": " and the reason added. The size test comes first
  // because the subtraction would wrap for a description shorter than the reason.
  const bool given = description->size() >= reason.size() &&
                     description->compare(description->size() - reason.size(), reason.size(), reason) == 0;
  return given ? *description : *description + ": " + reason;
}

// Copies `message` into the handle, so the text of an exception about to be destroyed may be
// passed. Building the handle allocates and can throw, which is caught here because the function
// is noexcept.
charsetrecode_status Fail(charsetrecode_error** error, charsetrecode_status status, const char* message) noexcept {
  if (error != nullptr) {
    try {
      // The caller owns it from here, until charsetrecode_error_free.
      *error = std::make_unique<charsetrecode_error>(charsetrecode_error{status, message}).release();
    } catch (...) {
      *error = nullptr; // the code alone, as the header says
    }
  }
  return status;
}

// Runs `operation`; what it throws becomes its code and message.
template <typename Operation>
charsetrecode_status Guarded(charsetrecode_error** error, Operation&& operation) noexcept {
  // Cleared before anything runs, so success leaves NULL. A handle still there from an earlier
  // call is overwritten, not freed: the caller frees it before using the pointer again.
  if (error != nullptr)
    *error = nullptr;
  // The order of the handlers matters, as the first match wins. ArgumentError and
  // UnsupportedCharset are both std::invalid_argument, and std::system_error and the other named
  // types are std::exception too; moved below their base, they would all be reported as internal
  // failures.
  try {
    operation();
    return CHARSETRECODE_OK;
  } catch (const ArgumentError& failure) {
    return Fail(error, CHARSETRECODE_ERROR_ARGUMENT, failure.what());
  } catch (const UnsupportedCharset& failure) {
    return Fail(error, CHARSETRECODE_ERROR_UNSUPPORTED_CHARSET, failure.what());
  } catch (const InvalidCharsetInput& failure) {
    return Fail(error, CHARSETRECODE_ERROR_INVALID_INPUT, failure.what());
  } catch (const InvalidUtf16Sequence& failure) {
    // DecodedUtf16 already turns this type into InvalidCharsetInput; one that arrives by another
    // way is told here by its byte offset.
    return Fail(error, CHARSETRECODE_ERROR_INVALID_INPUT,
                ("Invalid UTF-16 sequence at byte " + std::to_string(failure.byte_offset())).c_str());
  } catch (const UnrepresentableCharacter& failure) {
    return Fail(error, CHARSETRECODE_ERROR_UNREPRESENTABLE, failure.what());
  } catch (const NoAnswer& failure) {
    return Fail(error, CHARSETRECODE_ERROR_UNDECIDED, failure.what());
  } catch (const UndecidedCharset& failure) {
    // Thrown in the middle of a conversion, when the text after an ASCII beginning has no answer,
    // so the output may already hold that ASCII. NoAnswer comes before any conversion starts.
    return Fail(error, CHARSETRECODE_ERROR_UNDECIDED, failure.what());
  } catch (const IOException& failure) {
    std::string message;
    // Building the message allocates. An exception leaving this handler would not reach the
    // handlers below it but would end the program at the noexcept boundary, so the fixed text is
    // used instead.
    try {
      message = IoMessage(failure);
    } catch (...) {
      return Fail(error, CHARSETRECODE_ERROR_IO, charsetrecode_status_message(CHARSETRECODE_ERROR_IO));
    }
    return Fail(error, CHARSETRECODE_ERROR_IO, message.c_str());
  } catch (const std::system_error& failure) {
    return Fail(error, CHARSETRECODE_ERROR_IO, failure.what());
  } catch (const std::bad_alloc&) {
    // If memory is too short even for the error handle, Fail leaves it NULL and the status alone
    // tells the failure.
    return Fail(error, CHARSETRECODE_ERROR_NO_MEMORY, charsetrecode_status_message(CHARSETRECODE_ERROR_NO_MEMORY));
  } catch (const std::exception& failure) {
    return Fail(error, CHARSETRECODE_ERROR_INTERNAL, failure.what());
  } catch (...) {
    return Fail(error, CHARSETRECODE_ERROR_INTERNAL, charsetrecode_status_message(CHARSETRECODE_ERROR_INTERNAL));
  }
}

// Reports by throwing ArgumentError, so it must be called inside Guarded.
void Require(const void* pointer, const char* what) {
  if (pointer == nullptr)
    throw ArgumentError(std::string(what) + " is NULL");
}

// NULL means that no charset was named and becomes the empty string, which ConvertStream takes as
// "decide" for `from` and as UTF-8 for `to`. An empty name passed by the caller is refused, or it
// would silently mean the same.
std::string CharsetArgument(const char* name, const char* what) {
  if (name != nullptr && *name == '\0')
    throw ArgumentError(std::string(what) + " is an empty charset name");
  return name != nullptr ? name : "";
}

// The handle stays in a unique_ptr until the decision is made, so a throw from DecideCharset frees
// it. The caller owns the returned pointer.
charsetrecode_decision* Decided(DataInputFile& input) {
  auto decision = std::make_unique<charsetrecode_decision>();
  decision->decision = CharsetEncoding::DecideCharset(input);
  return decision.release();
}

// Checks the flags and translates them. CHARSETRECODE_FORCE is accepted here but has no place in
// ConversionOptions: ConvertStream reads it from the flags itself.
ConversionOptions OptionsOf(unsigned flags) {
  if ((flags & CHARSETRECODE_REPLACE) != 0 && (flags & CHARSETRECODE_DROP) != 0)
    throw ArgumentError("CHARSETRECODE_REPLACE and CHARSETRECODE_DROP exclude each other");
  constexpr unsigned known =
      CHARSETRECODE_MARK | CHARSETRECODE_KEEP_DECLARATIONS | CHARSETRECODE_NO_UNICODE_MARK | CHARSETRECODE_REPLACE |
      CHARSETRECODE_DROP | CHARSETRECODE_FORCE;
  // A bit outside `known` is refused rather than ignored, so a new flag must be added to that mask
  // as well. The message gives only the unknown bits, in decimal.
  if ((flags & ~known) != 0)
    throw ArgumentError("unknown flags " + std::to_string(flags & ~known));
  ConversionOptions options;
  options.mark = (flags & CHARSETRECODE_MARK) != 0;
  options.keepDeclarations = (flags & CHARSETRECODE_KEEP_DECLARATIONS) != 0;
  // The flag is a negative one: flags of 0 leave unicodeMark true.
  options.unicodeMark = (flags & CHARSETRECODE_NO_UNICODE_MARK) == 0;
  options.unrepresentable = (flags & CHARSETRECODE_REPLACE) != 0 ? Unrepresentable::Replace
                            : (flags & CHARSETRECODE_DROP) != 0  ? Unrepresentable::Drop
                                                                 : Unrepresentable::Fail;
  return options;
}

// By the library's conversion policy, as the tool converts: `from` as the
// caller names it, checked (unless CHARSETRECODE_FORCE), or the decision
// over all of the input; binary data and no answer refused.
ConversionResult ConvertStream(DataInputFile& input, DataOutputFile& output, const std::string& from,
                               const std::string& to, unsigned flags) {
  const ConversionOptions options = OptionsOf(flags);
  ChoiceOptions choosing;
  choosing.force = (flags & CHARSETRECODE_FORCE) != 0;
  const ConversionChoice choice = CharsetEncoding::ChooseConversion(input, from, choosing);
  // Tested before Convert, which throws a plain std::invalid_argument for a refused choice when
  // the target is not UTF-8; Guarded would report that as an internal failure instead of an
  // undecided input.
  if (!choice.Converts())
    throw NoAnswer(choice.reason.empty() ? std::string(charsetrecode_status_message(CHARSETRECODE_ERROR_UNDECIDED))
                                         : choice.reason);
  return CharsetEncoding::Convert(input, output, choice, to.empty() ? CharsetEncoding::UTF8 : to, options);
}

// Called after a conversion has succeeded, so a failed call leaves the caller's counts as they
// were. The braces fill the fields by position and must follow their order in the header.
void Count(const ConversionResult& result, charsetrecode_counts* counts) {
  if (counts != nullptr)
    *counts = {result.bytesRead, result.bytesWritten, result.charactersReplaced, result.charactersDropped};
}

// Returns a pointer into `text`, so it must be given a string that outlives the call, such as a
// field of a handle, and not a temporary.
const char* NullIfEmpty(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

} // namespace

extern "C" {

const char* charsetrecode_status_message(charsetrecode_status status) {
  // Returns literals and allocates nothing, which is why Guarded can fall back on it when memory
  // is short. Without a default case, a number from C that is no known status falls through to the
  // last return.
  switch (status) {
  case CHARSETRECODE_OK: return "no failure";
  case CHARSETRECODE_ERROR_ARGUMENT: return "an argument is missing or wrong";
  case CHARSETRECODE_ERROR_IO: return "a file could not be opened, read or written";
  case CHARSETRECODE_ERROR_UNSUPPORTED_CHARSET: return "iconv has no converter for the charset";
  case CHARSETRECODE_ERROR_INVALID_INPUT: return "the input is not text in the charset it is read as";
  case CHARSETRECODE_ERROR_UNREPRESENTABLE: return "a character has no form in the target charset";
  case CHARSETRECODE_ERROR_UNDECIDED: return "no charset reads the input";
  case CHARSETRECODE_ERROR_NO_MEMORY: return "out of memory";
  case CHARSETRECODE_ERROR_INTERNAL: return "an unexpected failure";
  }
  return "an unknown error code";
}

// NULL counts as a wrong argument, not as success. Since Fail may also leave the handle NULL, the
// status an entry returns is the one to rely on.
charsetrecode_status charsetrecode_error_status(const charsetrecode_error* error) {
  return error != nullptr ? error->status : CHARSETRECODE_ERROR_ARGUMENT;
}

const char* charsetrecode_error_message(const charsetrecode_error* error) {
  return error != nullptr ? error->message.c_str() : charsetrecode_status_message(CHARSETRECODE_ERROR_ARGUMENT);
}

void charsetrecode_error_free(charsetrecode_error* error) { std::unique_ptr<charsetrecode_error> owned(error); }

const char* charsetrecode_version(void) { return CHARSETRECODE_LIBRARY_VERSION; }

charsetrecode_status charsetrecode_decide_file(const char* path, charsetrecode_decision** decision,
                                               charsetrecode_error** error) {
  return Guarded(error, [&] {
    Require(path, "path");
    Require(decision, "decision");
    *decision = nullptr;
    *decision = Decided(*DataInputFile::Create(Tarsel::ioPath(path)));
  });
}

charsetrecode_status charsetrecode_decide_descriptor(int descriptor, charsetrecode_decision** decision,
                                                     charsetrecode_error** error) {
  return Guarded(error, [&] {
    Require(decision, "decision");
    *decision = nullptr;
    // Catches the -1 of a failed open before it reaches lseek.
    if (descriptor < 0)
      throw ArgumentError("descriptor " + std::to_string(descriptor) + " is none");
    // The stream shares the descriptor's offset: a seekable one is put back
    // where it stood, whatever the decision read.
    const off_t stood = ::lseek(descriptor, 0, SEEK_CUR);
    const auto input = DataInputFile::FromDescriptor(descriptor, Tarsel::ioPath("descriptor " + std::to_string(descriptor)));
    // Owned here until the offset is back: if the seek fails, the decision is freed and *decision
    // stays NULL.
    std::unique_ptr<charsetrecode_decision> decided(Decided(*input));
    // A pipe cannot seek, so `stood` is -1 and nothing is put back: what was read from it stays
    // consumed.
    if (stood >= 0 && ::lseek(descriptor, stood, SEEK_SET) < 0)
      throw std::system_error(errno, std::generic_category(), "Cannot seek descriptor " + std::to_string(descriptor) +
                                                                  " back to where it stood");
    *decision = decided.release();
  });
}

charsetrecode_status charsetrecode_decide_buffer(const void* data, size_t size, charsetrecode_decision** decision,
                                                 charsetrecode_error** error) {
  return Guarded(error, [&] {
    Require(decision, "decision");
    *decision = nullptr;
    // NULL data with size 0 is an empty input, not an error.
    if (size != 0)
      Require(data, "data");
    *decision = Decided(*c_interface::InputOfBytes(data, size));
  });
}

// NULL both for a NULL handle and for a decision without a charset; charsetrecode_decision_reason
// may then say why.
const char* charsetrecode_decision_charset(const charsetrecode_decision* decision) {
  return decision != nullptr ? NullIfEmpty(decision->decision.charset) : nullptr;
}

const char* charsetrecode_decision_basis(const charsetrecode_decision* decision) {
  return decision != nullptr ? DecisionBasisName(decision->decision.basis) : nullptr;
}

const char* charsetrecode_decision_language(const charsetrecode_decision* decision) {
  return decision != nullptr ? NullIfEmpty(decision->decision.language) : nullptr;
}

const char* charsetrecode_decision_language_name(const charsetrecode_decision* decision) {
  return decision != nullptr ? NullIfEmpty(decision->decision.languageName) : nullptr;
}

// A NULL handle gives 0, which cannot be told from a real margin of 0.
double charsetrecode_decision_margin(const charsetrecode_decision* decision) {
  return decision != nullptr ? decision->decision.marginBits : 0;
}

const char* charsetrecode_decision_reason(const charsetrecode_decision* decision) {
  return decision != nullptr ? NullIfEmpty(decision->decision.reason) : nullptr;
}

int charsetrecode_decision_binary(const charsetrecode_decision* decision) {
  return decision != nullptr && decision->decision.binaryData ? 1 : 0;
}

void charsetrecode_decision_free(charsetrecode_decision* decision) {
  std::unique_ptr<charsetrecode_decision> owned(decision);
}

charsetrecode_status charsetrecode_convert_file(const char* in, const char* out, const char* from, const char* to,
                                                unsigned flags, charsetrecode_counts* counts,
                                                charsetrecode_error** error) {
  return Guarded(error, [&] {
    Require(in, "in");
    Require(out, "out");
    const std::string source = CharsetArgument(from, "from"), target = CharsetArgument(to, "to");
    // The result is dropped: the call is here for its checks, so that wrong flags, like the names
    // above, are refused before either file is opened.
    OptionsOf(flags);
    const auto input = DataInputFile::Create(Tarsel::ioPath(in));
    // Opened without emptying it, so that `in` is found before it is lost.
    const auto output = DataOutputFile::Open(Tarsel::ioPath(out));
    // Compares the opened files, not the path strings, which may differ for one file. It must come
    // before Empty, which would otherwise destroy the input.
    if (output->Identity() == input->Identity())
      throw ArgumentError(std::string("Cannot convert '") + in + "' onto itself");
    output->Empty();
    // `out` is already empty at this point, so a failure from here on leaves it empty or with part
    // of the text.
    Count(ConvertStream(*input, *output, source, target, flags), counts);
  });
}

charsetrecode_status charsetrecode_convert_buffer(const void* data, size_t size, const char* from, const char* to,
                                                  unsigned flags, char** output, size_t* output_size,
                                                  charsetrecode_counts* counts, charsetrecode_error** error) {
  return Guarded(error, [&] {
    Require(output, "output");
    Require(output_size, "output_size");
    *output = nullptr;
    *output_size = 0;
    // The outputs are cleared before this and later checks, so a failure from here on leaves NULL
    // and 0.
    if (size != 0)
      Require(data, "data");
    const std::string source = CharsetArgument(from, "from"), target = CharsetArgument(to, "to");
    const auto input = c_interface::InputOfBytes(data, size);
    c_interface::MemoryOutput written;
    const ConversionResult result = ConvertStream(*input, written.Stream(), source, target, flags);
    const std::string contents = written.Contents();
    // Uses malloc because charsetrecode_free calls std::free. The extra byte holds the terminator
    // and keeps an empty result from asking for 0 bytes, for which malloc may return NULL and look
    // like exhausted memory. Nothing after the NULL check throws, so the raw pointer needs no
    // guard.
    char* buffer = static_cast<char*>(std::malloc(contents.size() + 1));
    if (buffer == nullptr)
      throw std::bad_alloc();
    std::memcpy(buffer, contents.data(), contents.size());
    // Not counted in *output_size: 5 bytes of text take 6 and report 5. Text in UTF-16 or UTF-32
    // has zero bytes of its own, so its length must come from the size and not from strlen.
    buffer[contents.size()] = '\0';
    *output = buffer;
    *output_size = contents.size();
    Count(result, counts);
  });
}

// For converted buffers only: the handles are made with new and own strings, so they go to their
// own free functions.
void charsetrecode_free(void* buffer) { std::free(buffer); }

} // extern "C"
