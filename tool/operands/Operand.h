#pragma once

// An operand as the commands take it: its name and, for one the folder walk
// found, where it found it. Below the command line, the walk and the plans,
// which all hand operands on.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

// An operand of the command line (a FILE, or codepage's TAG), or a file the
// walk put in a folder's place, and the file it named when the list was
// made.
struct Operand {
  std::string name;
  // The file found under the name: by the walk, through its own open
  // folders, or, for --in-place, when the list was made.
  std::optional<Tarsel::Core::FileIdentity> identity;
  std::optional<WalkSkip> skip; // the folder walk's reason to skip it
  // Another name of a file named before: the first name it was given by.
  std::optional<std::string> sameAs;
  std::optional<WalkedEntry> walked; // where the folder walk found it
};

// An operand as the command line gives it: a name alone.
inline Operand OperandNamed(std::string name) {
  return {std::move(name), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

} // namespace charset_recode
