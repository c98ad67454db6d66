#include "plan/Sinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <Tarsel/Core/Folder.h>
#include <Tarsel/Core/Pipes.h>
#include <Tarsel/Exception.h>

#include "report/DisplayText.h"
#include "plan/InPlaceFiles.h"
#include "plan/TemporaryFiles.h"

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;

namespace {

// The new file for `target`, made while no signal can end the process
// half way, and its guard for the time it has a name of its own.
struct NewFile {
  // The guard is declared first so that it outlives the file: the file
  // removes its name as it goes, and until then a signal's removal still
  // knows of it.
  std::unique_ptr<TemporaryFileGuard> guard;
  boost::intrusive_ptr<DataOutputFile> file;
};

// `dry`: what a killed run left stays, for the run to remove. What looks
// like a leftover but is not ours beyond doubt stays, and -v says so.
NewFile MakeNewFile(const TargetFile& target, bool dry, bool verbose) {
  if (target.folder && !dry)
    for (const auto& [name, why] : RemoveLeftoversOnce(*target.folder))
      if (verbose)
        std::cerr << "charset-recode: " + QuotedName(target.folder->PathOf(name).utf8string()) + ": " + why +
                         ", left as it is\n";
  const NamingWindow window;
  if (window.SignalArrived())
    throw Interrupted();
  auto file = target.folder ? DataOutputFile::CreateBeside(target.folder, target.name, ioPath(target.path))
                            : DataOutputFile::CreateBeside(ioPath(target.path));
  return {std::make_unique<TemporaryFileGuard>(file->TemporaryPath().utf8string()), std::move(file)};
}

boost::intrusive_ptr<DataOutputFile> Nowhere() { return DataOutputFile::Open(ioPath("/dev/null")); }

// ---- --in-place

// The new file gets what the old one owned, or the old one stays.
using Tarsel::Core::KeepWhatItOwned;

class Replacement final : public Sink {
public:
  Replacement(const Invocation& invocation, bool dry) : invocation_(invocation), dry_(dry) {}

  DataOutputFile& Open(const Plan& plan) override {
    replacement_ = MakeNewFile(plan.target, dry_, invocation_.verbose);
    if (!dry_)
      return *replacement_.file;
    nowhere_ = Nowhere();
    return *nowhere_;
  }

  void Complete(const Plan& plan, std::uint64_t leftOut) override {
    if (leftOut != 0)
      throw LeftAsItIs("its UTF-16 text ends in a lone byte, which converting would drop; left as it is");
    KeepWhatItOwned(*replacement_.file, *plan.input, invocation_.dropAttributes);
    if (dry_)
      return;
    // The names are traded, and only then is the file put aside checked
    // to be the one converted, unchanged; if not, they are traded back.
    const NamingWindow window;
    if (window.SignalArrived())
      throw Interrupted();
    if (!replacement_.file->ReplaceTargetIfUnchanged(*plan.input, invocation_.sync))
      throw LeftAsItIs("changed while converting, left as it is");
  }

  std::string AfterFailure(const Plan& plan) const override { return QuotedName(plan.name) + " was left unchanged"; }

  bool MakesFiles() const override { return true; }

private:
  const Invocation& invocation_;
  bool dry_;
  NewFile replacement_;
  boost::intrusive_ptr<DataOutputFile> nowhere_;
};

// ---- OUT

// Where OUT's bytes go.
struct Destination {
  enum Kind { Descriptor, Device, Replaced } kind;
  int descriptor = -1; // for Descriptor
  std::string target;  // for Device and Replaced: OUT, a link resolved
  // For Replaced: OUT's folder and name, and the file there, vetted as in
  // place, when there is one to replace.
  TargetFile existing;
  bool Existed() const { return existing.input != nullptr; }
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

// The system's reason a lookup of OUT failed.
int ErrorOf(const Tarsel::Core::IOException& failed) {
  const int* error = boost::get_error_info<boost::errinfo_errno>(failed);
  return error == nullptr ? 0 : *error;
}

[[noreturn]] void RefuseLinkLeadingNowhere(int error) {
  if (error == ELOOP)
    throw RefusedOutput("a symbolic link that loops; nothing was written");
  throw RefusedOutput("a symbolic link to nothing (" + std::string(std::strerror(error)) + "); nothing was written");
}

Destination DestinationOf(const std::string& out, const Invocation& invocation) {
  if (const auto descriptor = NamedDescriptor(out))
    return {Destination::Descriptor, *descriptor, {}, {}};
  // A link as OUT stays a link: the file it leads to is replaced, reached
  // by the rules the system follows links by, and one that leads nowhere
  // is not made up. A device is opened by OUT itself, the system following.
  Destination destination{Destination::Replaced, -1, out, {}};
  TargetFile& existing = destination.existing;
  existing.path = out;
  bool throughLink = false;
  struct stat status {};
  try {
    existing.folder = Tarsel::Core::Folder::OfFileThroughLink(ioPath(out), existing.name, "Cannot create", throughLink);
  } catch (const Tarsel::Core::RefusedLink& refused) {
    throw RefusedOutput(std::string(refused.what()) + "; nothing was written");
  } catch (const Tarsel::Core::IOException& failed) {
    if (::lstat(out.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
      RefuseLinkLeadingNowhere(ErrorOf(failed));
    // No folder to make it in ("/", or one that is missing): told as the
    // new file, or the folder written to, fails, once the input is open.
    if (::stat(out.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
      destination.kind = Destination::Device;
    return destination;
  }
  const auto found = existing.folder->StatusOf(existing.name);
  if (!found) {
    if (throughLink)
      RefuseLinkLeadingNowhere(ENOENT);
    return destination;
  }
  if (!found->IsRegular()) {
    destination.kind = Destination::Device;
    return destination;
  }
  // An OUT that exists is replaced as in place: kept whole or left as it
  // was, with what it owns, and refused for what in place refuses.
  existing.input = DataInputFile::OpenToReplace(*existing.folder, existing.name, ioPath(out));
  try {
    Vet(existing, invocation.breakLinks);
  } catch (const LeftAsItIs& left) {
    const std::string reason = left.what();
    throw RefusedOutput(reason + (reason.find("hard links") != std::string::npos
                                      ? "; --break-links replaces this name alone; nothing was written"
                                      : "; nothing was written"));
  }
  return destination;
}

mode_t ProcessUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

class Out final : public Sink {
public:
  Out(const Invocation& invocation, std::string out, bool dry)
      : invocation_(invocation), out_(std::move(out)), dry_(dry), destination_(DestinationOf(out_, invocation)),
        umask_(ProcessUmask()) {
    // Before the input takes the lowest free descriptor: a closed standard
    // output is told as such, not mistaken for the input.
    if (destination_.kind == Destination::Descriptor) {
      Tarsel::Core::WidenPipe(destination_.descriptor);
      direct_ = DataOutputFile::FromDescriptor(destination_.descriptor, ioPath(out_));
    }
  }

  DataOutputFile& Open(const Plan& plan) override {
    if (destination_.kind == Destination::Replaced) {
      replacement_ = MakeNewFile(destination_.existing, dry_, invocation_.verbose);
      if (!destination_.Existed())
        replacement_.file->SetPermissions(static_cast<std::uint32_t>(0666 & ~umask_));
      return dry_ ? Written(Nowhere()) : *replacement_.file;
    }
    // A device or a FIFO is opened for writing only when written: opening a
    // FIFO waits for its reader.
    if (dry_ && destination_.kind == Destination::Device)
      return Written(Nowhere());
    if (!direct_)
      direct_ = DataOutputFile::Open(ioPath(destination_.target));
    if (direct_->Identity() == plan.input->Identity())
      throw std::runtime_error("Cannot convert '" + plan.name + "' onto itself");
    return dry_ ? Written(Nowhere()) : Written(direct_);
  }

  void Complete(const Plan&, std::uint64_t) override {
    if (destination_.kind != Destination::Replaced)
      return;
    if (destination_.Existed())
      KeepWhatItOwned(*replacement_.file, *destination_.existing.input, invocation_.dropAttributes,
                      " (of " + QuotedName(out_) + "); " + QuotedName(out_) + " was left unchanged");
    if (dry_)
      return;
    const NamingWindow window;
    if (window.SignalArrived())
      throw Interrupted();
    // Flushed only where an old file's text is at stake, as in place; a new
    // OUT is written as iconv writes it.
    if (!destination_.Existed()) {
      if (!replacement_.file->TakeFreeName(false))
        throw LeftAsItIs(QuotedName(out_) + " was created while converting, and left as it is");
    } else if (!replacement_.file->ReplaceTargetIfUnchanged(*destination_.existing.input, invocation_.sync))
      throw LeftAsItIs("changed while converting; " + QuotedName(out_) + " was left as it was");
  }

  std::string AfterFailure(const Plan&) const override {
    const std::string shown = out_ == "-" ? "standard output" : QuotedName(out_);
    if (destination_.kind == Destination::Replaced)
      return shown + (destination_.Existed() ? " was left unchanged" : " was not created");
    const std::uint64_t accepted = written_ ? written_->Accepted() : 0;
    return accepted != 0 ? shown + " holds the text before it" : "nothing was written to " + shown;
  }

  bool MakesFiles() const override { return destination_.kind == Destination::Replaced; }

private:
  DataOutputFile& Written(boost::intrusive_ptr<DataOutputFile> stream) {
    written_ = std::move(stream);
    return *written_;
  }

  const Invocation& invocation_;
  std::string out_;
  bool dry_;
  Destination destination_;
  mode_t umask_;
  NewFile replacement_;
  boost::intrusive_ptr<DataOutputFile> direct_;
  boost::intrusive_ptr<DataOutputFile> written_; // what the text went to, for AfterFailure
};

} // namespace

std::unique_ptr<Sink> ReplacementSink(const Invocation& invocation, bool dry) {
  return std::make_unique<Replacement>(invocation, dry);
}

std::unique_ptr<Sink> OutSink(const Invocation& invocation, const std::string& out, bool dry) {
  return std::make_unique<Out>(invocation, out, dry);
}

} // namespace charset_recode
