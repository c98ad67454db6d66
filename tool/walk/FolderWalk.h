#pragma once

#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/Folder.h>

#include "operands/Operand.h"

namespace charset_recode {

struct WalkedFiles {
  // Each with why the walk skipped it, where it did (the command reports it
  // in its place among the others), or the file the walk found under that
  // name through its own open folders, and where; an operand it kept as it
  // was, as it was.
  std::vector<Operand> files;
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
WalkedFiles FilesUnder(const std::vector<Operand>& operands, bool crossFileSystems, bool breakLinks);

// The folder `folder` the walk went through, open: from the folder named on
// the command line down, each by its name in the one above, never through
// a link and only while still the folder the walk saw. Each thread keeps a
// few open, the last it used. Throws IOException when a folder on the way
// changed: with ENOTDIR or ELOOP for one swapped for a link, ESTALE for one
// swapped for another folder.
boost::intrusive_ptr<const Tarsel::Core::Folder> OpenWalkedFolder(const std::shared_ptr<const WalkedFolder>& folder);

} // namespace charset_recode
