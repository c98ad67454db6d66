/*
 * Prepares the operands for replacement in place, in two steps that lie apart in time. OnceEach
 * looks up the device and inode of each operand and keeps one entry per operand, in order, marking
 * repeats. OpenedAndVetted later opens a single entry and holds the opened file to the identity
 * recorded then, so a file swapped in between is left alone.
 */
#include "plan/InPlaceFiles.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include <Tarsel/Exception.h>

#include "walk/FolderWalk.h"

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::FileIdentity;
using Tarsel::Core::Folder;

std::vector<Operand> OnceEach(const Invocation& invocation) {
  std::vector<Operand> operands;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> seen;
  for (const Operand& given : invocation.operands) {
    const std::string& name = given.name;
    if (given.skip) {
      // Has no identity and stays out of `seen`, so no later name can count as a repeat of it.
      operands.push_back({name, std::nullopt, given.skip, std::nullopt, std::nullopt});
      continue;
    }
    struct stat status {};
    // An identity from the walk saves the lookup. Without --follow-symlinks, lstat sees the link
    // itself, so a link and its target count as two files.
    if (!given.identity &&
        (invocation.followSymlinks ? ::stat(name.c_str(), &status) : ::lstat(name.c_str(), &status)) != 0) {
      // A failed lookup is not reported here: the entry goes on without an identity, and opening
      // it later tells the reason.
      operands.push_back({name, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
      continue;
    }
    const FileIdentity identity =
        given.identity
            ? *given.identity
            : FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    // emplace leaves an existing entry as it is, so the earliest name stays: for hard links a, b
    // and c, both b and c get "a" beside them.
    const auto [first, isNew] = seen.emplace(std::make_pair(identity.device, identity.inode), name);
    operands.push_back({name, identity, std::nullopt, isNew ? std::nullopt : std::optional<std::string>(first->second),
                        given.walked});
  }
  return operands;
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
    // With --follow-symlinks the link is followed as the system would
    // follow it for this caller, and the file it leads to opened once.
    try {
      bool throughLink = false;
      target.folder = invocation.followSymlinks
                          ? Folder::OfFileThroughLink(ioPath(target.path), target.name, "Cannot open", throughLink)
                          : Folder::OfFile(ioPath(target.path), target.name, "Cannot open");
    } catch (const Tarsel::Core::RefusedLink& refused) {
      throw LeftAsItIs(std::string(refused.what()) + ", left as it is");
    }
  }
  Tarsel::Core::OpenInItsFolder(target, "; --follow-symlinks converts the file it leads to");
  // Compared after opening, on the file actually held, since the name could change again after a
  // check by path. An operand without a recorded identity skips this.
  if (operand.identity && *operand.identity != target.input->StatusAtOpen().identity)
    throw LeftAsItIs("changed while converting, left as it is");
  Vet(target, invocation.breakLinks, ", left as it is", ", left as it is; --break-links converts it apart from the others");
  return target;
}

} // namespace charset_recode
