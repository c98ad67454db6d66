#include "plan/Sinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// The tool's part in a replacement: a signal waits while a file is made or
// named, and ends the process with the new file removed; with -v, what looks
// like a killed run's leftover but is not ours beyond doubt is told.
class SignalSafeSteps final : public Tarsel::Core::ReplacementHooks {
public:
  explicit SignalSafeSteps(bool verbose) : verbose_(verbose) {}

  void Whole(const std::function<void()>& step) override {
    const NamingWindow window;
    if (window.SignalArrived())
      throw Interrupted();
    step();
  }

  std::shared_ptr<void> Made(const std::string& temporaryPath) override {
    return std::make_shared<TemporaryFileGuard>(temporaryPath);
  }

  void LeftAlone(const std::string& path, const std::string& why) override {
    if (verbose_)
      std::cerr << "charset-recode: " + QuotedName(path) + ": " + why + ", left as it is\n";
  }

private:
  bool verbose_;
};

using Tarsel::Core::FileReplacement;

constexpr const char* kDropAdvice = "; --drop-attributes converts it without them";

FileReplacement::Options ReplacementOptions(const Invocation& invocation, bool dry) {
  FileReplacement::Options options;
  options.dropAttributes = invocation.dropAttributes;
  options.sync = invocation.sync;
  options.dry = dry;
  return options;
}

boost::intrusive_ptr<DataOutputFile> Nowhere() { return DataOutputFile::Open(ioPath("/dev/null")); }

// ---- --in-place

class Replacement final : public Sink {
public:
  Replacement(const Invocation& invocation, bool dry)
      : options_(ReplacementOptions(invocation, dry)), steps_(invocation.verbose) {}

  DataOutputFile& Open(const Plan& plan) override {
    FileReplacement::Words words;
    words.shownName = QuotedName(plan.name);
    words.dropAdvice = kDropAdvice;
    replacement_ = FileReplacement::Begin(FileReplacement::Kind::InPlace, plan.target, words, options_, steps_);
    return replacement_.Stream();
  }

  void Complete(const Plan&, std::uint64_t leftOut) override { replacement_.Commit(leftOut); }

  std::string AfterFailure(const Plan& plan) const override { return QuotedName(plan.name) + " was left unchanged"; }

  bool MakesFiles() const override { return true; }

private:
  FileReplacement::Options options_;
  SignalSafeSteps steps_;
  FileReplacement replacement_;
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
    Vet(existing, invocation.breakLinks, "; nothing was written",
        "; --break-links replaces this name alone; nothing was written");
  } catch (const LeftAsItIs& left) {
    throw RefusedOutput(left.what());
  }
  return destination;
}

class Out final : public Sink {
public:
  Out(const Invocation& invocation, std::string out, bool dry)
      : out_(std::move(out)), dry_(dry), destination_(DestinationOf(out_, invocation)),
        options_(ReplacementOptions(invocation, dry)), steps_(invocation.verbose) {
    // Before the input takes the lowest free descriptor: a closed standard
    // output is told as such, not mistaken for the input.
    if (destination_.kind == Destination::Descriptor) {
      Tarsel::Core::WidenPipe(destination_.descriptor);
      direct_ = DataOutputFile::FromDescriptor(destination_.descriptor, ioPath(out_));
    }
  }

  DataOutputFile& Open(const Plan& plan) override {
    if (destination_.kind == Destination::Replaced) {
      FileReplacement::Words words;
      words.shownName = QuotedName(out_);
      words.keptOutcome = " (of " + QuotedName(out_) + "); " + QuotedName(out_) + " was left unchanged";
      words.dropAdvice = kDropAdvice;
      words.changed = "changed while converting; " + QuotedName(out_) + " was left as it was";
      replacement_ = FileReplacement::Begin(destination_.Existed() ? FileReplacement::Kind::Existing
                                                                   : FileReplacement::Kind::FreeName,
                                            destination_.existing, words, options_, steps_);
      return replacement_.Stream();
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

  void Complete(const Plan&, std::uint64_t leftOut) override {
    if (destination_.kind == Destination::Replaced)
      replacement_.Commit(leftOut);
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

  std::string out_;
  bool dry_;
  Destination destination_;
  FileReplacement::Options options_;
  SignalSafeSteps steps_;
  FileReplacement replacement_;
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
