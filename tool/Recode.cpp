#include "Recode.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>
#include <Tarsel/Core/DataOutputFile.h>

#include "DisplayText.h"
#include "FailureText.h"
#include "Inputs.h"
#include "Messages.h"
#include "ParallelFor.h"
#include "TemporaryFiles.h"

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;

namespace {

// How much of an unmarked input detection sees: more than the library's 100
// bytes, which are too few to be right as often, and no more than uchardet
// judges in some 20 ms (it reads about 4 MB/s); see the README.
constexpr std::uint64_t kDetectionSample = 64 * 1024;

// Standard error is shared by the threads of --in-place.
std::mutex reporting;

class CannotTell : public std::runtime_error {
public:
  CannotTell() : std::runtime_error("cannot tell its encoding; name it with --from CHARSET") {}
};

bool IsUtf8(const std::string& charset) {
  return ::strcasecmp(charset.c_str(), "UTF-8") == 0 || ::strcasecmp(charset.c_str(), "ASCII") == 0;
}

// Text has no zero bytes, but UTF-16 of mostly Latin, Greek or Cyrillic
// script has them all on one side of its units, which uchardet takes for
// ASCII: the side names the byte order. Zero bytes on both sides are no
// text this tool can tell.
std::optional<std::string> ByZeroBytes(const std::string& sample) {
  std::size_t zeros[2] = {0, 0};
  for (std::size_t i = 0; i < sample.size(); ++i)
    if (sample[i] == '\0')
      ++zeros[i % 2]; // [0]: at even offsets
  if (zeros[0] + zeros[1] == 0)
    return std::nullopt;
  // Zero high bytes: the second byte of a little-endian unit, the first of
  // a big-endian one.
  if (zeros[0] == 0)
    return CharsetEncoding::UTF16_LE;
  if (zeros[1] == 0)
    return CharsetEncoding::UTF16_BE;
  throw CannotTell();
}

// The charset to read `input` as: --from, else the mark, else detection.
// ASCII is read as UTF-8, which it is a part of, so that the whole input is
// checked to be UTF-8. The language fallback is a guess about the user, not
// about the file: it never decides a conversion.
std::string ChosenCharset(DataInputFile& input, const std::string& from) {
  if (!from.empty())
    return from;
  // Nothing at all is text in every charset.
  if (input.Peek(1).empty())
    return CharsetEncoding::UTF8;
  const std::string mark = CharsetEncoding::CheckStringForUnicode(input.Peek(4));
  if (!mark.empty())
    return mark;
  const std::string sample = input.Peek(kDetectionSample);
  if (const auto utf16 = ByZeroBytes(sample))
    return *utf16;
  const std::string detected = CharsetEncoding::DetectStringCharsetEncoding(sample);
  if (detected.empty())
    throw CannotTell();
  return IsUtf8(detected) ? CharsetEncoding::UTF8 : detected;
}

// A mark is written only when asked for, as iconv writes none.
bool WritesMark(const Invocation& invocation) { return invocation.mark.value_or(false); }

// A file in UTF-8 already is rewritten only to make the files alike: when
// --mark or --no-mark was given and its mark is not as they ask.
bool RewritesUtf8(const Invocation& invocation, DataInputFile& input) {
  if (!invocation.mark)
    return false;
  const bool marked = CharsetEncoding::CheckStringForUnicode(input.Peek(4)) == CharsetEncoding::UTF8;
  return marked != *invocation.mark;
}

// Where the new file goes: the file a link points to, for the link to stay.
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::realpath(path.c_str(), resolved) != nullptr)
    return resolved;
  return path;
}

// A regular file, or one that does not exist yet, is replaced whole; a
// device or a pipe is written directly.
bool IsReplaceable(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// What a conversion wrote, and the guard that removes it on a signal, in
// the order that releases the file first.
struct Replacement {
  TemporaryFileGuard guard;
  boost::intrusive_ptr<DataOutputFile> file;
};

// A regular file in UTF-16 whose mark says so goes through Utf8FromUtf16,
// the library's fast path, which reads the byte order from the mark;
// anything else through iconv.
bool TakesTheUtf16Path(DataInputFile& input, const std::string& in, const std::string& charset, bool mark) {
  struct stat status {};
  return mark && in != "-" && (charset == CharsetEncoding::UTF16_LE || charset == CharsetEncoding::UTF16_BE) &&
         CharsetEncoding::CheckStringForUnicode(input.Peek(4)) == charset && ::stat(in.c_str(), &status) == 0 &&
         S_ISREG(status.st_mode);
}

// Utf8FromUtf16 ignores a lone last byte after the mark, as iconv's path does.
std::uint64_t IgnoredByUtf8FromUtf16(const std::string& in) {
  struct stat status {};
  return ::stat(in.c_str(), &status) == 0 && status.st_size % 2 != 0 ? 1 : 0;
}

// Converts `input` (the file `in`) into a new file that takes the place of
// `target` only when whole; `permissions` of the old file, when it is kept.
// Returns how many bytes at the end carried no character.
std::uint64_t ConvertReplacing(DataInputFile& input, const std::string& in, const std::string& target,
                         const std::string& charset, bool mark, std::optional<std::uint32_t> permissions) {
  auto file = DataOutputFile::CreateBeside(ioPath(target));
  const Replacement replacement{TemporaryFileGuard(file->Path().c_str()), std::move(file)};
  if (permissions)
    replacement.file->SetPermissions(*permissions);
  std::uint64_t ignored;
  if (TakesTheUtf16Path(input, in, charset, mark)) {
    // It writes the new file through a stream of its own; this one only
    // holds it, to put it in place or remove it.
    CharsetEncoding::Utf8FromUtf16(ioPath(in), replacement.file->Path());
    ignored = IgnoredByUtf8FromUtf16(in);
  } else {
    ignored = CharsetEncoding::Utf8FromCharset(input, *replacement.file, charset, mark);
  }
  replacement.file->ReplaceTarget();
  return ignored;
}

std::optional<std::uint32_t> PermissionsOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return std::nullopt;
  return static_cast<std::uint32_t>(status.st_mode & 07777);
}

void ReportIgnoredBytes(const std::string& in, std::uint64_t ignored) {
  if (ignored != 0) {
    const std::lock_guard<std::mutex> lock(reporting);
    ReportFailure(in, "ignored the lone last byte of its UTF-16 text");
  }
}

// The message for a failure to convert `in`; what became of the output,
// once there was an input to convert.
void ReportConversionFailure(const std::string& in, const std::string& outcome, const std::exception& failure) {
  const std::lock_guard<std::mutex> lock(reporting);
  if (outcome.empty()) {
    ReportFailure(in, failure);
    return;
  }
  if (const auto* invalid = dynamic_cast<const Tarsel::Core::InvalidUtf16Sequence*>(&failure)) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "%04X", invalid->utf16_word());
    ReportFailure(in, "invalid UTF-16 unit 0x" + std::string(unit) + " at byte " + std::to_string(invalid->byte_offset()) +
                          "; " + outcome);
    return;
  }
  if (const auto* invalid = dynamic_cast<const Tarsel::Core::InvalidCharsetInput*>(&failure)) {
    ReportFailure(in, std::string(invalid->incomplete() ? "incomplete " : "invalid ") + invalid->charset() +
                          " sequence at byte " + std::to_string(invalid->byte_offset()) + "; " + outcome);
    return;
  }
  ReportFailure(in, FailureText(failure) + "; " + outcome);
}

int ConvertOne(const Invocation& invocation) {
  const std::string& in = invocation.operands[0];
  const std::string out = invocation.operands.size() > 1 ? invocation.operands[1] : "-";
  const bool toStandardOutput = out == "-";
  const std::string target = toStandardOutput ? out : Resolved(out);
  const bool replacing = !toStandardOutput && IsReplaceable(target);
  const std::string kept = toStandardOutput ? "standard output holds the text before it"
                           : replacing      ? QuotedName(out) + " was left unchanged"
                                            : QuotedName(out) + " holds the text before it";
  bool opened = false;
  try {
    const auto input = OpenInput(in);
    opened = true;
    const std::string charset = ChosenCharset(*input, invocation.from);
    std::uint64_t ignored;
    if (replacing) {
      ignored = ConvertReplacing(*input, in, target, charset, WritesMark(invocation), PermissionsOf(target));
    } else {
      const auto output = toStandardOutput ? DataOutputFile::FromDescriptor(STDOUT_FILENO, ioPath("-"))
                                           : DataOutputFile::Open(ioPath(target));
      if (!toStandardOutput && output->Identity() == input->Identity())
        throw std::runtime_error("Cannot convert '" + in + "' onto itself");
      ignored = CharsetEncoding::Utf8FromCharset(*input, *output, charset, WritesMark(invocation));
    }
    ReportIgnoredBytes(in, ignored);
    return 0;
  } catch (const std::exception& failure) {
    ReportConversionFailure(in, opened ? kept : "", failure);
  }
  return 1;
}

// One file in its place. A file that is UTF-8 already, with or without a
// mark, is read through once to be sure (converted into nothing), and left
// as it is, unless its mark is to change.
bool ConvertInPlace(const Invocation& invocation, const std::string& file) {
  bool opened = false;
  try {
    const auto input = DataInputFile::Create(ioPath(file));
    opened = true;
    const std::string charset = ChosenCharset(*input, invocation.from);
    if (invocation.from.empty() && charset == CharsetEncoding::UTF8 && !RewritesUtf8(invocation, *input)) {
      CharsetEncoding::Utf8FromCharset(*input, *DataOutputFile::Open(ioPath("/dev/null")), charset);
      return true;
    }
    ReportIgnoredBytes(file,
                      ConvertReplacing(*input, file, Resolved(file), charset, WritesMark(invocation), input->Permissions()));
    return true;
  } catch (const std::exception& failure) {
    ReportConversionFailure(file, opened ? QuotedName(file) + " was left unchanged" : "", failure);
  }
  return false;
}

} // namespace

int ToUtf8(const Invocation& invocation) {
  RemoveTemporaryFilesOnSignals();
  if (!invocation.inPlace)
    return ConvertOne(invocation);
  const std::vector<std::string>& files = invocation.operands;
  std::vector<char> converted(files.size(), 0);
  const unsigned threads = invocation.jobs != 0 ? invocation.jobs : std::max(1u, std::thread::hardware_concurrency());
  ForEachInParallel(files.size(), threads, [&](std::size_t i) { converted[i] = ConvertInPlace(invocation, files[i]); });
  return std::all_of(converted.begin(), converted.end(), [](char ok) { return ok != 0; }) ? 0 : 1;
}

} // namespace charset_recode
