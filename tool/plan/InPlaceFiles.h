#pragma once

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <CharsetRecode/Replacement/FileReplacement.h>
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/Folder.h>

#include "options/CommandLine.h"

namespace charset_recode {

// A file that --in-place leaves as it is, and why; what() says both, and
// what to type where an option would convert it anyway.
using Tarsel::Core::LeftAsItIs;
// A file to replace, in its folder, opened once.
using Tarsel::Core::TargetFile;
using Tarsel::Core::Vet;

// Each file once, however many names it was given by: by device and inode,
// before any work; the later names are kept, with the first beside them. A name the folder walk found keeps the file the walk
// found there, so that a folder on its path swapped for a link since then
// leads to another file, which is left alone.
std::vector<Operand> OnceEach(const Invocation& invocation);

// The file an operand names, opened once and vetted (a regular file, no
// link followed unless asked, one hard link unless asked, not locked, not
// in an append-only folder): what everything after works on, the dry run
// too. Throws LeftAsItIs for a file to leave alone.
TargetFile OpenedAndVetted(const Invocation& invocation, const Operand& operand);

} // namespace charset_recode
