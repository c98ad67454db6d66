#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/Folder.h>

#include "options/CommandLine.h"

namespace charset_recode {

// A file that --in-place leaves as it is, and why; what() says both, and
// what to type where an option would convert it anyway.
class LeftAsItIs : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A FILE operand, and the file it named when the list was made.
struct Operand {
  std::string name;
  std::optional<Tarsel::Core::FileIdentity> identity;
  std::optional<WalkSkip> skip; // the folder walk's reason to skip it
  // Another name of a file named before: the first name it was given by.
  std::optional<std::string> sameAs;
  std::optional<WalkedEntry> walked; // where the folder walk found it
};

// Each file once, however many names it was given by: by device and inode,
// before any work; the later names are kept, with the first beside them. A name the folder walk found keeps the file the walk
// found there, so that a folder on its path swapped for a link since then
// leads to another file, which is left alone.
std::vector<Operand> OnceEach(const Invocation& invocation);

// A file to replace: its folder, opened first, its name there, and the
// file, opened through the folder by that name once.
struct TargetFile {
  boost::intrusive_ptr<const Tarsel::Core::Folder> folder;
  std::string name;
  std::string path; // for messages: the operand, or where its link led
  boost::intrusive_ptr<Tarsel::Core::DataInputFile> input;
};

// The file an operand names, opened once and vetted (a regular file, no
// link followed unless asked, one hard link unless asked, not locked, not
// in an append-only folder): what everything after works on, the dry run
// too. Throws LeftAsItIs for a file to leave alone.
TargetFile OpenedAndVetted(const Invocation& invocation, const Operand& operand);

// Vets a file that is to be replaced: a regular file, one hard link unless
// `breakLinks`, in a folder where a new file can take its place, not
// locked (its lock is taken). Throws LeftAsItIs with the reason, less the
// words on what became of it, which the caller adds.
void Vet(const TargetFile& target, bool breakLinks);

// Removes what a killed run left in the folder, once a run for each folder.
void RemoveLeftoversOnce(const Tarsel::Core::Folder& folder);

} // namespace charset_recode
