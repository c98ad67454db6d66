#include "Conversions.h"

#include <sys/stat.h>

#include <fstream>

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
using Tarsel::Core::LeftAsItIs;
using Tarsel::Core::TargetFile;

namespace {

// The process's umask, read without setting it: another thread may be
// making a file meanwhile.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "Umask:") == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

// Converts into the new file, then hands it what the old one owned (when
// there is one) and puts it in place only if the old one is unchanged.
void ReplaceWithConversion(DataInputFile& input, const TargetFile& destination, const TargetFile* existing,
                           const ConversionChoice& choice, const FileRequest& request, FileConversion& done) {
  Tarsel::Core::RemoveLeftoversOnce(*destination.folder);
  const auto replacement = DataOutputFile::CreateBeside(destination.folder, destination.name, ioPath(destination.path));
  if (existing == nullptr)
    replacement->SetPermissions(static_cast<std::uint32_t>(0666 & ~CurrentUmask()));
  done.result = CharsetEncoding::ConvertToUtf8(input, *replacement, choice, request.conversion.options);
  if (done.result.bytesLeftOut != 0 && existing == &destination)
    throw LeftAsItIs("its UTF-16 text ends in a lone byte, which converting would drop; left as it is");
  if (existing == nullptr) {
    if (!replacement->TakeFreeName(false))
      throw LeftAsItIs(destination.path + " was created while converting, and left as it is");
    return;
  }
  Tarsel::Core::KeepWhatItOwned(*replacement, *existing->input, request.dropAttributes,
                                existing == &destination ? ", left as it is" : ", " + existing->path + " left as it was",
                                "; drop_attributes=True converts it without them");
  if (!replacement->ReplaceTargetIfUnchanged(*existing->input, request.sync))
    throw LeftAsItIs("changed while converting, left as it is");
}

void VetOrExplain(const TargetFile& target, bool breakLinks) {
  try {
    Tarsel::Core::Vet(target, breakLinks);
  } catch (const LeftAsItIs& left) {
    const std::string reason = left.what();
    throw LeftAsItIs(reason + ", left as it is" +
                     (reason.find("hard links") != std::string::npos ? "; break_links=True converts it apart from the others"
                                                                     : ""));
  }
}

} // namespace

ConversionChoice ChooseConversion(DataInputFile& input, const ConversionRequest& request) {
  ConversionChoice choice = CharsetEncoding::ChooseConversion(input, request.from, request.choice);
  switch (choice.refusal) {
  case Tarsel::Core::ConversionRefusal::None:
    break;
  case Tarsel::Core::ConversionRefusal::BinaryData:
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
  VetOrExplain(target, request.breakLinks);
  try {
    done.choice = ChooseConversion(*target.input, request.conversion);
  } catch (const BinaryInput& binary) {
    done.action = FileConversion::Skipped;
    done.reason = binary.what();
    return done;
  }
  if (done.choice->LeavesAsItIs(request.conversion.mark)) {
    // Read through once to be sure, into nothing.
    Tarsel::Core::ConversionOptions check;
    check.keepDeclarations = true;
    const auto nowhere = DataOutputFile::Open(ioPath("/dev/null"));
    done.result = CharsetEncoding::ConvertToUtf8(*target.input, *nowhere, *done.choice, check);
    done.action = FileConversion::AlreadyUtf8;
    return done;
  }
  ReplaceWithConversion(*target.input, target, &target, *done.choice, request, done);
  return done;
}

FileConversion ConvertInto(const std::string& source, const std::string& destination, const FileRequest& request) {
  FileConversion done;
  done.path = destination;
  const auto input = DataInputFile::Create(ioPath(source));
  TargetFile out;
  out.path = destination;
  out.folder = Tarsel::Core::Folder::OfFile(ioPath(destination), out.name, "Cannot create");
  const auto found = out.folder->StatusOf(out.name);
  if (found) {
    if ((found->mode & S_IFMT) == S_IFLNK)
      throw LeftAsItIs("a symbolic link, which is not followed; nothing was written");
    if (!found->IsRegular())
      throw LeftAsItIs("not a regular file; nothing was written");
    Tarsel::Core::OpenInItsFolder(out);
    if (out.input->StatusAtOpen().identity == input->StatusAtOpen().identity)
      throw LeftAsItIs("the same file as the source; in_place=True converts a file onto itself; nothing was written");
    try {
      Tarsel::Core::Vet(out, request.breakLinks);
    } catch (const LeftAsItIs& left) {
      throw LeftAsItIs(std::string(left.what()) + "; nothing was written");
    }
  }
  try {
    done.choice = ChooseConversion(*input, request.conversion);
  } catch (const BinaryInput& binary) {
    throw BinaryInput(std::string(binary.what()) + ", no text to convert");
  }
  ReplaceWithConversion(*input, out, found ? &out : nullptr, *done.choice, request, done);
  return done;
}

} // namespace charsetrecode_python
