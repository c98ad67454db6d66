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

void Vet(const TargetFile& target, bool breakLinks) {
  const FileStatus& status = target.input->StatusAtOpen();
  if (!status.IsRegular())
    throw LeftAsItIs("not a regular file");
  if (status.links > 1 && !breakLinks)
    throw LeftAsItIs("has " + std::to_string(status.links) + " hard links");
  if (target.folder->AppendOnly())
    throw LeftAsItIs("in an append-only folder, where no new file can take its place");
  if (!target.input->TryLock())
    throw LeftAsItIs("locked by another process");
}

void KeepWhatItOwned(DataOutputFile& file, const DataInputFile& original, bool dropAttributes,
                     const std::string& outcome, const std::string& advice) {
  const std::vector<std::string> lost = file.KeepAttributesOf(original);
  if (lost.empty() || dropAttributes)
    return;
  std::string listed;
  for (std::size_t i = 0; i < lost.size(); ++i)
    listed += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
  throw LeftAsItIs("cannot keep " + listed + outcome + advice);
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
