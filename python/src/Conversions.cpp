/*
 * Converts files to UTF-8 on disk for the Python binding, either onto themselves or into a second
 * path. Both routes find the destination through its folder, choose a charset from the open input,
 * then share one helper that writes a replacement and commits it. The choice comes before the
 * replacement begins, so a refused input never starts one. Refusals travel as exceptions, except
 * that converting in place reports binary data as a skipped file.
 */
#include "Conversions.h"

#include <sys/stat.h>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/Replacement/FileReplacement.h>
#include <Tarsel/Core/Folder.h>

namespace charsetrecode_python {

using Tarsel::ioPath;
using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ConversionResult;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;
using Tarsel::Core::FileReplacement;
using Tarsel::Core::LeftAsItIs;
using Tarsel::Core::TargetFile;

namespace {

// Converts into the new file, then hands it what the old one owned (when
// there is one) and puts it in place only if the old one is unchanged.
void ReplaceWithConversion(DataInputFile& input, const TargetFile& destination, FileReplacement::Kind kind,
                           const ConversionChoice& choice, const FileRequest& request, FileConversion& done) {
  FileReplacement::Words words;
  words.shownName = destination.path;
  if (kind == FileReplacement::Kind::Existing)
    words.keptOutcome = ", " + destination.path + " left as it was";
  words.dropAdvice = "; drop_attributes=True converts it without them";
  FileReplacement::Options options;
  options.dropAttributes = request.dropAttributes;
  options.sync = request.sync;
  Tarsel::Core::ReplacementHooks hooks;
  FileReplacement replacement = FileReplacement::Begin(kind, destination, words, options, hooks);
  // A conversion that throws leaves here before Commit is reached. Commit also needs the count of
  // bytes left out, known only once the conversion has ended.
  done.result = CharsetEncoding::ConvertToUtf8(input, replacement.Stream(), choice, request.conversion.options);
  replacement.Commit(done.result.bytesLeftOut);
}

} // namespace

ConversionChoice ChooseConversion(DataInputFile& input, const ConversionRequest& request) {
  ConversionChoice choice = CharsetEncoding::ChooseConversion(input, request.from, request.choice);
  switch (choice.refusal) {
  case Tarsel::Core::ConversionRefusal::None:
    break;
  case Tarsel::Core::ConversionRefusal::BinaryData:
    // A type of its own lets both file conversions catch binary data while other refusals pass
    // through. It derives from Refusal, so a handler for Refusal placed first would take it too.
    throw BinaryInput(choice.reason);
  case Tarsel::Core::ConversionRefusal::Undecided:
    throw Refusal(choice.reason + "; name it with from_");
  case Tarsel::Core::ConversionRefusal::NamedReadsNoLanguage:
    throw Refusal(choice.reason + "; force=True converts it as named");
  }
  return choice;
}

FileConversion ConvertInPlace(const std::string& path, const FileRequest& request) {
  FileConversion done;
  done.path = path;
  const TargetFile target = Tarsel::Core::OpenTarget(path);
  Tarsel::Core::Vet(target, request.breakLinks, ", left as it is",
                    ", left as it is; break_links=True converts it apart from the others");
  try {
    done.choice = ChooseConversion(*target.input, request.conversion);
  } catch (const BinaryInput& binary) {
    // The assignment above never happened, so `choice` stays empty: look at `action` before
    // reading it.
    done.action = FileConversion::Skipped;
    done.reason = binary.what();
    return done;
  }
  if (done.choice->LeavesAsItIs(request.conversion.mark)) {
    // Read through once to be sure, into nothing.
    Tarsel::Core::ConversionOptions check;
    // The caller's options play no part in this pass. Its output is discarded, but a failure in
    // the text still throws, and the result is filled in as for a real conversion.
    check.keepDeclarations = true;
    const auto nowhere = DataOutputFile::Open(ioPath("/dev/null"));
    done.result = CharsetEncoding::ConvertToUtf8(*target.input, *nowhere, *done.choice, check);
    done.action = FileConversion::AlreadyUtf8;
    return done;
  }
  ReplaceWithConversion(*target.input, target, FileReplacement::Kind::InPlace, *done.choice, request, done);
  return done;
}

FileConversion ConvertInto(const std::string& source, const std::string& destination, const FileRequest& request) {
  FileConversion done;
  done.path = destination;
  const auto input = DataInputFile::Create(ioPath(source));
  TargetFile out;
  out.path = destination;
  out.folder = Tarsel::Core::Folder::OfFile(ioPath(destination), out.name, "Cannot create");
  // Empty when the name is free. A link is reported as itself, so it can be refused below before
  // anything is opened.
  const auto found = out.folder->StatusOf(out.name);
  if (found) {
    if ((found->mode & S_IFMT) == S_IFLNK)
      throw LeftAsItIs("a symbolic link, which is not followed; nothing was written");
    if (!found->IsRegular())
      throw LeftAsItIs("not a regular file; nothing was written");
    Tarsel::Core::OpenInItsFolder(out);
    // Compares the open files, not their paths: "a.txt" and "./a.txt", or two hard links, count as
    // one file.
    if (out.input->StatusAtOpen().identity == input->StatusAtOpen().identity)
      throw LeftAsItIs("the same file as the source; in_place=True converts a file onto itself; nothing was written");
    Tarsel::Core::Vet(out, request.breakLinks, "; nothing was written", "; nothing was written");
  }
  try {
    done.choice = ChooseConversion(*input, request.conversion);
  } catch (const BinaryInput& binary) {
    throw BinaryInput(std::string(binary.what()) + ", no text to convert");
  }
  // With a free name `out.input` was never opened; the bytes come from `input` either way.
  ReplaceWithConversion(*input, out, found ? FileReplacement::Kind::Existing : FileReplacement::Kind::FreeName,
                        *done.choice, request, done);
  return done;
}

} // namespace charsetrecode_python
