#include "Recode.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Exception.h>

#include "ConversionDecision.h"
#include "DecisionText.h"
#include "DisplayText.h"
#include "DryRun.h"
#include "FailureText.h"
#include "InPlaceFiles.h"
#include "Inputs.h"
#include "Messages.h"
#include "ParallelFor.h"
#include "TemporaryFiles.h"

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;
using Tarsel::Core::FileIdentity;

namespace {

// Standard error is shared by the threads of --in-place.
std::mutex reporting;

// OUT that to-utf8 will not write: what() says why.
class RefusedOutput : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The charset to read `input` (the file `name`) as: --from, else the
// library's decision, which -v shows. `inPlace`: a UTF-8 file stays as it is.
std::string ChosenCharset(DataInputFile& input, const Invocation& invocation, const std::string& name, bool inPlace) {
  if (!invocation.from.empty())
    return invocation.from;
  const Tarsel::Core::CharsetDecision decision = DecideConversion(input);
  if (invocation.verbose) {
    const std::lock_guard<std::mutex> lock(reporting);
    std::cerr << QuotedName(name) << ": " << ConversionLine(decision, inPlace) << '\n';
  }
  return ConversionCharset(decision);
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

bool IsOneOf(const std::string& charset, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return ::strcasecmp(charset.c_str(), name) == 0; });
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

// Whether the library's UTF-16 decoder (the mark's byte order, else
// little-endian; the mark skipped) reads `input` exactly as iconv reads it
// in `charset`: the same text, the same offsets.
bool DecoderReadsAsIconv(DataInputFile& input, const std::string& charset) {
  const std::string head = input.Peek(4);
  const bool little = head.compare(0, 2, "\xFF\xFE") == 0;
  const bool big = head.compare(0, 2, "\xFE\xFF") == 0;
  if (IsOneOf(charset, {"UTF-16LE", "UTF16LE"}))
    return !big;
  if (IsOneOf(charset, {"UTF-16BE", "UTF16BE"}))
    return big;
  // iconv's UTF-16 takes the mark as the decoder does and defaults to
  // big-endian; after it, a second mark would be dropped as the mark of
  // the text, where the decoder keeps it.
  if (IsOneOf(charset, {"UTF-16", "UTF16"}))
    return (little || big) && head.compare(2, 2, head, 0, 2) != 0;
  return false;
}

// The decoder's failure told as iconv tells it: a lead surrogate that the
// input ends after (an odd byte aside) is an incomplete sequence.
std::uint64_t Utf8FromUtf16AsIconv(DataInputFile& input, DataOutputFile& output, const std::string& charset, bool mark) {
  try {
    return CharsetEncoding::Utf8FromUtf16(input, output, mark);
  } catch (const Tarsel::Core::InvalidUtf16Sequence& invalid) {
    const std::uint16_t unit = invalid.utf16_word();
    const bool atTheEnd = unit >= 0xD800 && unit <= 0xDBFF && input.Peek(1).empty() &&
                          input.Position() - invalid.byte_offset() <= 3;
    throw Tarsel::Core::InvalidCharsetInput(charset, invalid.byte_offset(), atTheEnd);
  }
}

// Converts `input` into `output` in `charset`. UTF-16 goes through the
// library's decoder wherever it reads as iconv does; its failures are told
// by the unit only where `byUnits` (a marked UTF-16 file being replaced,
// as ever), else as iconv's.
std::uint64_t Converted(DataInputFile& input, DataOutputFile& output, const std::string& charset, bool mark,
                        bool byUnits) {
  if (byUnits)
    return CharsetEncoding::Utf8FromUtf16(input, output, mark);
  if (DecoderReadsAsIconv(input, charset))
    return Utf8FromUtf16AsIconv(input, output, charset, mark);
  return CharsetEncoding::Utf8FromCharset(input, output, charset, mark);
}

// A marked UTF-16 file in the order its mark says, converted with a mark.
bool TellsFailuresByUnits(DataInputFile& input, const std::string& charset, bool mark) {
  return mark && input.StatusAtOpen().IsRegular() &&
         (charset == CharsetEncoding::UTF16_LE || charset == CharsetEncoding::UTF16_BE) &&
         CharsetEncoding::CheckStringForUnicode(input.Peek(4)) == charset;
}

// The new file for `target`, made while no signal can end the process
// half way, and its guard for the time it has a name of its own.
struct NewFile {
  // The guard is declared first so that it outlives the file: the file
  // removes its name as it goes, and until then a signal's removal still
  // knows of it.
  TemporaryFileGuard guard;
  boost::intrusive_ptr<DataOutputFile> file;
};

class Interrupted : public std::runtime_error {
public:
  Interrupted() : std::runtime_error("interrupted") {}
};

NewFile MakeNewFile(const std::string& target) {
  const NamingWindow window;
  if (window.SignalArrived())
    throw Interrupted();
  auto file = DataOutputFile::CreateBeside(ioPath(target));
  std::string temporary = file->TemporaryPath().utf8string();
  return {TemporaryFileGuard(std::move(temporary)), std::move(file)};
}

// ---- to-utf8 IN OUT

// Where OUT's bytes go.
struct Destination {
  enum Kind { Descriptor, Device, Replaced } kind;
  int descriptor = -1;    // for Descriptor
  std::string target;     // for Device and Replaced: OUT, a link resolved
  bool existed = false;   // for Replaced: there was a file to replace
};

// "/dev/stdout", "/dev/fd/N" and "/proc/self/fd/N" name a descriptor the
// tool was given: written to, never replaced by a file.
std::optional<int> NamedDescriptor(const std::string& out) {
  if (out == "-" || out == "/dev/stdout")
    return STDOUT_FILENO;
  if (out == "/dev/stderr")
    return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t length = std::strlen(prefix);
    if (out.compare(0, length, prefix) == 0 && out.size() > length && out.size() - length <= 9 &&
        out.find_first_not_of("0123456789", length) == std::string::npos)
      return std::atoi(out.c_str() + length);
  }
  return std::nullopt;
}

Destination DestinationOf(const std::string& out) {
  if (const auto descriptor = NamedDescriptor(out))
    return {Destination::Descriptor, *descriptor, {}, false};
  std::string target = out;
  struct stat status {};
  if (::lstat(out.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    // A link as OUT stays a link: the file it leads to is replaced, and one
    // that leads nowhere is not made up.
    char resolved[PATH_MAX];
    if (::realpath(out.c_str(), resolved) == nullptr) {
      if (errno == ELOOP)
        throw RefusedOutput("a symbolic link that loops; nothing was written");
      throw RefusedOutput("a symbolic link to nothing (" + std::string(std::strerror(errno)) + "); nothing was written");
    }
    target = resolved;
  }
  if (::stat(target.c_str(), &status) != 0)
    return {Destination::Replaced, -1, target, false};
  if (!S_ISREG(status.st_mode))
    return {Destination::Device, -1, target, true};
  return {Destination::Replaced, -1, target, true};
}

// What became of OUT after a failure, once there was an input to convert.
std::string OutcomeFor(const std::string& out, const Destination& destination, std::uint64_t accepted) {
  const std::string shown = out == "-" ? "standard output" : QuotedName(out);
  if (destination.kind == Destination::Replaced)
    return shown + (destination.existed ? " was left unchanged" : " was not created");
  return accepted != 0 ? shown + " holds the text before it" : "nothing was written to " + shown;
}

mode_t ProcessUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

int ConvertOne(const Invocation& invocation) {
  const std::string& in = invocation.operands[0];
  const std::string out = invocation.operands.size() > 1 ? invocation.operands[1] : "-";
  const bool mark = WritesMark(invocation);
  Destination destination;
  try {
    destination = DestinationOf(out);
  } catch (const RefusedOutput& refused) {
    const std::lock_guard<std::mutex> lock(reporting);
    ReportFailure(out, refused.what());
    return 1;
  }
  const mode_t umask = ProcessUmask();
  // Held past a failure, to tell whether it took any of the text.
  boost::intrusive_ptr<DataOutputFile> direct;
  // Before the input takes the lowest free descriptor: a closed standard
  // output is told as such, not mistaken for the input.
  if (destination.kind == Destination::Descriptor) {
    try {
      direct = DataOutputFile::FromDescriptor(destination.descriptor, ioPath(out));
    } catch (const std::exception& failure) {
      const std::lock_guard<std::mutex> lock(reporting);
      ReportFailure(out, failure);
      return 1;
    }
  }
  bool opened = false;
  try {
    const auto input = OpenInput(in);
    opened = true;
    const std::string charset = ChosenCharset(*input, invocation, in, false);
    std::uint64_t ignored;
    if (destination.kind == Destination::Replaced) {
      const NewFile replacement = MakeNewFile(destination.target);
      DataOutputFile& file = *replacement.file;
      struct stat old {};
      file.SetPermissions(destination.existed && ::stat(destination.target.c_str(), &old) == 0
                              ? static_cast<std::uint32_t>(old.st_mode & 07777)
                              : static_cast<std::uint32_t>(0666 & ~umask));
      ignored = Converted(*input, file, charset, mark, TellsFailuresByUnits(*input, charset, mark));
      const NamingWindow window;
      if (window.SignalArrived())
        throw Interrupted();
      // Flushed only where an old file's text is at stake, as in place; a
      // new OUT is written as iconv writes it.
      file.ReplaceTarget(invocation.sync && destination.existed);
    } else {
      if (!direct)
        direct = DataOutputFile::Open(ioPath(destination.target));
      if (direct->Identity() == input->Identity())
        throw std::runtime_error("Cannot convert '" + in + "' onto itself");
      ignored = Converted(*input, *direct, charset, mark, false);
    }
    ReportIgnoredBytes(in, ignored);
    return 0;
  } catch (const Interrupted&) {
  } catch (const std::exception& failure) {
    ReportConversionFailure(in, opened ? OutcomeFor(out, destination, direct ? direct->Accepted() : 0) : "", failure);
  }
  return 1;
}

// ---- to-utf8 --in-place FILE...

// The new file gets what the old one owned, or the old one stays.
void KeepWhatItOwned(DataOutputFile& file, const DataInputFile& input, bool dropAttributes) {
  const std::vector<std::string> lost = file.KeepAttributesOf(input);
  if (lost.empty() || dropAttributes)
    return;
  std::string listed;
  for (std::size_t i = 0; i < lost.size(); ++i)
    listed += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
  throw LeftAsItIs("cannot keep " + listed + ", left as it is; --drop-attributes converts it without them");
}

// Checked as the very last step before the rename: the name still names
// the file that was converted, and nothing was written to it meanwhile.
void NameIt(DataOutputFile& file, const DataInputFile& input, bool durable) {
  const NamingWindow window;
  if (window.SignalArrived())
    throw Interrupted();
  if (!file.ReplaceTargetIfUnchanged(input, durable))
    throw LeftAsItIs("changed while converting, left as it is");
}

// One file in its place. A file that is UTF-8 already, with or without a
// mark, is read through once to be sure (converted into nothing), and left
// as it is, unless its mark is to change.
bool ConvertInPlace(const Invocation& invocation, const Operand& operand) {
  const std::string& file = operand.name;
  bool opened = false;
  try {
    std::string target;
    const auto input = OpenedAndVetted(invocation, operand, target);
    opened = true;
    const std::string charset = ChosenCharset(*input, invocation, file, true);
    if (invocation.from.empty() && charset == CharsetEncoding::UTF8 && !RewritesUtf8(invocation, *input)) {
      CharsetEncoding::Utf8FromCharset(*input, *DataOutputFile::Open(ioPath("/dev/null")), charset);
      return true;
    }
    const bool mark = WritesMark(invocation);
    const NewFile replacement = MakeNewFile(target);
    if (Converted(*input, *replacement.file, charset, mark, TellsFailuresByUnits(*input, charset, mark)) != 0)
      throw LeftAsItIs("its UTF-16 text ends in a lone byte, which converting would drop; left as it is");
    KeepWhatItOwned(*replacement.file, *input, invocation.dropAttributes);
    NameIt(*replacement.file, *input, invocation.sync);
    return true;
  } catch (const Interrupted&) {
    // The signal ends the process in a moment; there is nothing to tell.
  } catch (const LeftAsItIs& left) {
    const std::lock_guard<std::mutex> lock(reporting);
    ReportFailure(file, left.what());
  } catch (const std::exception& failure) {
    ReportConversionFailure(file, opened ? QuotedName(file) + " was left unchanged" : "", failure);
  }
  return false;
}

} // namespace

int ToUtf8(const Invocation& invocation) {
  if (invocation.dryRun)
    return DryRun(invocation);
  RemoveTemporaryFilesOnSignals();
  if (!invocation.inPlace) {
    const int status = ConvertOne(invocation);
    AwaitTheEndOnASignal();
    return status;
  }
  const std::vector<Operand> files = OnceEach(invocation);
  std::vector<char> converted(files.size(), 0);
  const unsigned threads = invocation.jobs != 0 ? invocation.jobs : std::max(1u, std::thread::hardware_concurrency());
  ForEachInParallel(files.size(), threads, [&](std::size_t i) { converted[i] = ConvertInPlace(invocation, files[i]); });
  AwaitTheEndOnASignal();
  return std::all_of(converted.begin(), converted.end(), [](char ok) { return ok != 0; }) ? 0 : 1;
}

} // namespace charset_recode
