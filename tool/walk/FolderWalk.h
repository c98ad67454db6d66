#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Core/Folder.h>

namespace charset_recode {

// What a walk found under a name and did not hand on: why, in words ("a
// symbolic link, not followed"), and what the summary counts it as: a noun
// that takes an s for more than one ("link", "special file").
struct WalkSkip {
  std::string reason;
  std::string counted;
};

// A folder the walk went through: the one it is in and its name there, or,
// for a folder named on the command line, the folder itself, held open;
// and what it was then. Files in it are opened through it, however deep.
struct WalkedFolder {
  std::shared_ptr<const WalkedFolder> parent; // none for a folder named on the command line
  std::string name;                           // in the parent
  Tarsel::Core::FileIdentity identity;
  boost::intrusive_ptr<const Tarsel::Core::Folder> top; // for a folder named on the command line
  std::size_t pathLength = 0; // of its path as shown, the start of its files' paths
};

// A file the walk found: the folder that listed it and its name there.
struct WalkedEntry {
  std::shared_ptr<const WalkedFolder> folder;
  std::string name;
};

struct WalkedFiles {
  std::vector<std::string> files;
  // Beside each file: why the walk skipped it, where it did; the command
  // reports it in its place among the others.
  std::vector<std::optional<WalkSkip>> skips;
  // Beside each file, the one the walk found under that name through its
  // own open folders, and where; none for an operand it kept as it was.
  std::vector<std::optional<Tarsel::Core::FileIdentity>> identities;
  std::vector<std::optional<WalkedEntry>> entries;
  bool failed = false; // a folder could not be read
};

// The operands with each folder among them replaced by the regular files
// under it, in name order (bytewise), each folder's files where the folder
// is. The walk goes down and back up through the folders it holds open,
// without recursion and never by a path, and holds few of them at once
// whatever the depth. Symbolic links under a folder are not followed, and
// folders on other file systems are entered only when `crossFileSystems`;
// a file with other hard links is skipped, as a link is, unless
// `breakLinks`;
// what is no regular file is listed with the reason it is skipped, and the
// hidden new files of replacements at work are left out. Whether a file is
// text is not the walk's to judge. An operand that is no folder is kept as
// it is, for the command to open or to report.
WalkedFiles FilesUnder(const std::vector<std::string>& operands, bool crossFileSystems, bool breakLinks);

// The folder `folder` the walk went through, open: from the folder named on
// the command line down, each by its name in the one above, never through
// a link and only while still the folder the walk saw. Each thread keeps a
// few open, the last it used. Throws IOException when a folder on the way
// changed: with ENOTDIR or ELOOP for one swapped for a link, ESTALE for one
// swapped for another folder.
boost::intrusive_ptr<const Tarsel::Core::Folder> OpenWalkedFolder(const std::shared_ptr<const WalkedFolder>& folder);

} // namespace charset_recode
