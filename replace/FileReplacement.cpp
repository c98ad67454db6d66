#include <CharsetRecode/Replacement/FileReplacement.h>

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <Tarsel/Exception.h>

namespace Tarsel::Core {

void OpenInItsFolder(TargetFile& target, const std::string& linkAdvice) {
  try {
    target.input = DataInputFile::OpenToReplace(*target.folder, target.name, ioPath(target.path));
  } catch (const IOException& refused) {
    const int* error = boost::get_error_info<boost::errinfo_errno>(refused);
    // ELOOP alone does not prove that this name is a link, so its status is looked up before
    // saying so.
    if (error != nullptr && *error == ELOOP) {
      const auto status = target.folder->StatusOf(target.name);
      if (status && (status->mode & S_IFMT) == S_IFLNK)
        throw LeftAsItIs("a symbolic link, left as it is" + linkAdvice);
    }
    throw;
  }
}

TargetFile OpenTarget(const std::string& path, const std::string& linkAdvice) {
  TargetFile target;
  target.path = path;
  target.folder = Folder::OfFile(ioPath(path), target.name, "Cannot open");
  OpenInItsFolder(target, linkAdvice);
  return target;
}

void Vet(const TargetFile& target, bool breakLinks, const std::string& outcome, const std::string& hardLinkOutcome) {
  const FileStatus& status = target.input->StatusAtOpen();
  if (!status.IsRegular())
    throw LeftAsItIs("not a regular file" + outcome);
  if (status.links > 1 && !breakLinks)
    throw LeftAsItIs("has " + std::to_string(status.links) + " hard links" + hardLinkOutcome);
  if (target.folder->AppendOnly())
    throw LeftAsItIs("in an append-only folder, where no new file can take its place" + outcome);
  if (!target.input->TryLock())
    throw LeftAsItIs("locked by another process" + outcome);
}

namespace {

// Gives the new file what `original` owns (owner, mode, ACL, extended
// attributes), or throws LeftAsItIs "cannot keep ...", unless
// `dropAttributes`.
void KeepWhatItOwned(DataOutputFile& file, const DataInputFile& original, bool dropAttributes,
                     const std::string& outcome, const std::string& advice) {
  const std::vector<std::string> lost = file.KeepAttributesOf(original);
  if (lost.empty() || dropAttributes)
    return;
  std::string listed;
  // Joins names as a sentence does: "a", "a and b", "a, b and c".
  for (std::size_t i = 0; i < lost.size(); ++i)
    listed += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
  throw LeftAsItIs("cannot keep " + listed + outcome + advice);
}

} // namespace

FileReplacement FileReplacement::Begin(Kind kind, const TargetFile& target, Words words, Options options,
                                       ReplacementHooks& hooks) {
  FileReplacement replacement;
  replacement.kind_ = kind;
  replacement.words_ = std::move(words);
  replacement.options_ = options;
  replacement.hooks_ = &hooks;
  if (kind != Kind::FreeName)
    replacement.original_ = target.input;
  if (target.folder && !options.dry)
    for (const auto& [name, why] : RemoveLeftoversOnce(*target.folder))
      hooks.LeftAlone(target.folder->PathOf(name).utf8string(), why);
  // A new name's file has the mode the umask leaves, as iconv's OUT has,
  // from the system itself: reading the umask costs more than the file.
  const mode_t mode = kind == Kind::FreeName ? 0666 : 0600;
  hooks.Whole([&] {
    // No folder to make it in: the path's own failure tells why.
    replacement.file_ = target.folder
                            ? DataOutputFile::CreateBeside(target.folder, target.name, ioPath(target.path), mode)
                            : DataOutputFile::CreateBeside(ioPath(target.path), mode);
    replacement.held_ = hooks.Made(replacement.file_->TemporaryPath().utf8string());
  });
  return replacement;
}

DataOutputFile& FileReplacement::Stream() {
  if (!options_.dry)
    return *file_;
  if (!nowhere_)
    nowhere_ = DataOutputFile::Open(ioPath("/dev/null"));
  return *nowhere_;
}

void FileReplacement::Commit(std::uint64_t leftOut) {
  if (kind_ == Kind::InPlace && leftOut != 0)
    throw LeftAsItIs("its UTF-16 text ends in a lone byte, which converting would drop; left as it is");
  if (original_)
    KeepWhatItOwned(*file_, *original_, options_.dropAttributes, words_.keptOutcome, words_.dropAdvice);
  if (options_.dry)
    return;
  // The names are traded, and only then is the file put aside checked to
  // be the one converted, unchanged; if not, they are traded back. A new
  // name is written as iconv writes it: no old text is at stake.
  bool placed = false;
  hooks_->Whole([&] {
    placed = original_ ? file_->ReplaceTargetIfUnchanged(*original_, options_.sync) : file_->TakeFreeName(false);
  });
  if (placed)
    return;
  if (!original_)
    throw LeftAsItIs(words_.shownName + " was created while converting, and left as it is");
  throw LeftAsItIs(words_.changed);
}

std::vector<std::pair<std::string, std::string>> RemoveLeftoversOnce(const Folder& folder) {
  static std::mutex guarding;
  static std::set<std::pair<std::uint64_t, std::uint64_t>> cleared;
  const FileIdentity identity = folder.Status().identity;
  {
    const std::lock_guard<std::mutex> lock(guarding);
    if (!cleared.emplace(identity.device, identity.inode).second)
      return {};
  }
  std::vector<std::pair<std::string, std::string>> left;
  folder.RemoveLeftovers(&left);
  return left;
}

} // namespace Tarsel::Core
