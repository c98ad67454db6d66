#include "plan/InPlaceFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <Tarsel/Exception.h>

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::FileIdentity;
using Tarsel::Core::Folder;

std::vector<Operand> OnceEach(const Invocation& invocation) {
  std::vector<Operand> operands;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> seen;
  for (std::size_t i = 0; i < invocation.operands.size(); ++i) {
    const std::string& name = invocation.operands[i];
    if (i < invocation.walkSkips.size() && invocation.walkSkips[i]) {
      operands.push_back({name, std::nullopt, invocation.walkSkips[i], std::nullopt, std::nullopt});
      continue;
    }
    std::optional<FileIdentity> walked;
    if (i < invocation.walkedIdentities.size())
      walked = invocation.walkedIdentities[i];
    struct stat status {};
    if (!walked &&
        (invocation.followSymlinks ? ::stat(name.c_str(), &status) : ::lstat(name.c_str(), &status)) != 0) {
      operands.push_back({name, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
      continue;
    }
    const FileIdentity identity =
        walked ? *walked
               : FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    const auto [first, isNew] = seen.emplace(std::make_pair(identity.device, identity.inode), name);
    std::optional<WalkedEntry> entry;
    if (i < invocation.walkedEntries.size())
      entry = invocation.walkedEntries[i];
    operands.push_back({name, identity, std::nullopt, isNew ? std::nullopt : std::optional<std::string>(first->second),
                        std::move(entry)});
  }
  return operands;
}

void Vet(const TargetFile& target, bool breakLinks) {
  const Tarsel::Core::FileStatus& status = target.input->StatusAtOpen();
  if (!status.IsRegular())
    throw LeftAsItIs("not a regular file");
  if (status.links > 1 && !breakLinks)
    throw LeftAsItIs("has " + std::to_string(status.links) + " hard links");
  if (target.folder->AppendOnly())
    throw LeftAsItIs("in an append-only folder, where no new file can take its place");
  if (!target.input->TryLock())
    throw LeftAsItIs("locked by another process");
}

TargetFile OpenedAndVetted(const Invocation& invocation, const Operand& operand) {
  TargetFile target;
  target.path = operand.name;
  if (operand.walked) {
    try {
      target.folder = OpenWalkedFolder(operand.walked->folder);
    } catch (const Tarsel::Core::IOException&) {
      // A folder on its way is no longer the one the walk went through.
      throw LeftAsItIs("changed while converting, left as it is");
    }
    target.name = operand.walked->name;
  } else {
    if (invocation.followSymlinks) {
      // Resolved once; what it resolved to is not followed again.
      char resolved[PATH_MAX];
      if (::realpath(operand.name.c_str(), resolved) != nullptr)
        target.path = resolved;
    }
    target.folder = Folder::OfFile(ioPath(target.path), target.name, "Cannot open");
  }
  try {
    target.input = DataInputFile::OpenToReplace(*target.folder, target.name, ioPath(target.path));
  } catch (const Tarsel::Core::IOException& refused) {
    const int* error = boost::get_error_info<boost::errinfo_errno>(refused);
    if (error != nullptr && *error == ELOOP) {
      const auto status = target.folder->StatusOf(target.name);
      if (status && (status->mode & S_IFMT) == S_IFLNK)
        throw LeftAsItIs("a symbolic link, left as it is; --follow-symlinks converts the file it leads to");
    }
    throw;
  }
  if (operand.identity && *operand.identity != target.input->StatusAtOpen().identity)
    throw LeftAsItIs("changed while converting, left as it is");
  try {
    Vet(target, invocation.breakLinks);
  } catch (const LeftAsItIs& left) {
    const std::string reason = left.what();
    throw LeftAsItIs(reason + ", left as it is" +
                     (reason.find("hard links") != std::string::npos ? "; --break-links converts it apart from the others"
                                                                     : ""));
  }
  return target;
}

void RemoveLeftoversOnce(const Folder& folder) {
  static std::mutex guarding;
  static std::set<std::pair<std::uint64_t, std::uint64_t>> cleared;
  const FileIdentity identity = folder.Status().identity;
  {
    const std::lock_guard<std::mutex> lock(guarding);
    if (!cleared.emplace(identity.device, identity.inode).second)
      return;
  }
  folder.RemoveLeftovers();
}

} // namespace charset_recode
