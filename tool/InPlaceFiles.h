#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>

#include "CommandLine.h"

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
};

// Each file once, however many names it was given by: by device and inode,
// before any work; the later names are kept, with the first beside them. A name the folder walk found keeps the file the walk
// found there, so that a folder on its path swapped for a link since then
// leads to another file, which is left alone.
std::vector<Operand> OnceEach(const Invocation& invocation);

// The file an operand names, opened once and vetted (a regular file, no
// link followed unless asked, one hard link unless asked, not locked): what
// everything after works on, the dry run too. `target` is the path of the
// name to replace. Throws LeftAsItIs for a file to leave alone.
boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenedAndVetted(const Invocation& invocation, const Operand& operand,
                                                                 std::string& target);

} // namespace charset_recode
