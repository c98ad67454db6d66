/*
 * Decides which files an in-place conversion may touch and opens them under strict conditions.
 * OnceEach turns the operands into a list in the same order, noting the device and inode each name
 * led to and marking repeats. OpenedAndVetted later opens one entry and throws if its name has
 * come to lead to another file. The identity kept in Operand ties the two steps together, so the
 * list has to be made first.
 */
#include "InPlaceFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <utility>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <Tarsel/Exception.h>

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::FileIdentity;

std::vector<Operand> OnceEach(const Invocation& invocation) {
  std::vector<Operand> operands;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> seen;
  for (std::size_t i = 0; i < invocation.operands.size(); ++i) {
    const std::string& name = invocation.operands[i];
    // The lists from the folder walk are filled only with -r, so each index is checked against
    // their size before use.
    if (i < invocation.walkSkips.size() && invocation.walkSkips[i]) {
      operands.push_back({name, std::nullopt, invocation.walkSkips[i], std::nullopt});
      continue;
    }
    std::optional<FileIdentity> walked;
    if (i < invocation.walkedIdentities.size())
      walked = invocation.walkedIdentities[i];
    struct stat status {};
    // A name whose status cannot be read stays in the list without an identity, which turns off
    // the comparison in OpenedAndVetted.
    if (!walked &&
        (invocation.followSymlinks ? ::stat(name.c_str(), &status) : ::lstat(name.c_str(), &status)) != 0) {
      operands.push_back({name, std::nullopt, std::nullopt, std::nullopt});
      continue;
    }
    const FileIdentity identity =
        walked ? *walked
               : FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    // emplace leaves an existing entry alone, so first->second is the earliest name: with a and b
    // linked to one inode, b gets sameAs "a".
    const auto [first, isNew] = seen.emplace(std::make_pair(identity.device, identity.inode), name);
    operands.push_back({name, identity, std::nullopt, isNew ? std::nullopt : std::optional<std::string>(first->second)});
  }
  return operands;
}

boost::intrusive_ptr<DataInputFile> OpenedAndVetted(const Invocation& invocation, const Operand& operand,
                                                   std::string& target) {
  target = operand.name;
  if (invocation.followSymlinks) {
    // Resolved once; what it resolved to is not followed again.
    char resolved[PATH_MAX];
    // If the path does not resolve, target stays the operand's own name and opening it decides
    // what happens.
    if (::realpath(operand.name.c_str(), resolved) != nullptr)
      target = resolved;
  }
  boost::intrusive_ptr<DataInputFile> input;
  try {
    input = DataInputFile::OpenToReplace(ioPath(target));
  } catch (const Tarsel::Core::IOException& refused) {
    // ELOOP can also come from links among the folders on the path, so lstat confirms that the
    // last component is itself a link before the message says so.
    const int* error = boost::get_error_info<boost::errinfo_errno>(refused);
    struct stat status {};
    if (error != nullptr && *error == ELOOP && ::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
      throw LeftAsItIs("a symbolic link, left as it is; --follow-symlinks converts the file it leads to");
    throw;
  }
  const Tarsel::Core::FileStatus& status = input->StatusAtOpen();
  if (!status.IsRegular())
    throw LeftAsItIs("not a regular file, left as it is");
  if (operand.identity && *operand.identity != status.identity)
    throw LeftAsItIs("changed while converting, left as it is");
  if (status.links > 1 && !invocation.breakLinks)
    throw LeftAsItIs("has " + std::to_string(status.links) +
                     " hard links, left as it is; --break-links converts it apart from the others");
  if (!input->TryLock())
    throw LeftAsItIs("locked by another process, left as it is");
  return input;
}

} // namespace charset_recode
