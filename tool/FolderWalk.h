#pragma once

#include <optional>
#include <string>
#include <vector>

#include <Tarsel/Core/FileIdentity.h>

namespace charset_recode {

// What a walk found under a name and did not hand on: why, in words ("a
// symbolic link, not followed"), and what the summary counts it as: a noun
// that takes an s for more than one ("link", "special file").
struct WalkSkip {
  std::string reason;
  std::string counted;
};

struct WalkedFiles {
  std::vector<std::string> files;
  // Beside each file: why the walk skipped it, where it did; the command
  // reports it in its place among the others.
  std::vector<std::optional<WalkSkip>> skips;
  // Beside each file, the one the walk found under that name through its
  // own open folders; none for an operand it kept as it was.
  std::vector<std::optional<Tarsel::Core::FileIdentity>> identities;
  bool failed = false; // a folder could not be read
};

// The operands with each folder among them replaced by the regular files
// under it, in name order (bytewise), each folder's files where the folder
// is. Symbolic links under a folder are not followed, and folders on other
// file systems are entered only when `crossFileSystems`; what is no regular
// file is listed with the reason it is skipped. Whether a file is text is
// not the walk's to judge. An operand that is no folder is kept as it is,
// for the command to open or to report.
WalkedFiles FilesUnder(const std::vector<std::string>& operands, bool crossFileSystems);

} // namespace charset_recode
