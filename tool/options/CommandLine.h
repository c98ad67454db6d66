#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CharsetRecode/CharsetConversion.h>

#include "operands/Operand.h"

namespace charset_recode {

// A command line that asks for nothing the tool does; what() says what is
// wrong and what to type instead.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct Invocation {
  std::string command; // "detect", ...; "help" for --help and help; "version"
  std::string helpTopic; // the command that help is asked of; empty for the tool
  // As given; with -r, each folder among them replaced by what the walk
  // found under it.
  std::vector<Operand> operands;
  bool brief = false;   // -b: the answers alone
  bool null = false;    // -0: each record ends with a zero byte, not a newline
  bool json = false;    // --json: one JSON object a line
  bool verbose = false; // -v: how each answer was reached
  unsigned jobs = 0;    // 0: the machine's cores
  // detect --sample: the bytes to judge by; UINT64_MAX for all of the file;
  // nothing for the default.
  std::optional<std::uint64_t> sample;
  std::string from;           // to-utf8 --from
  bool rereadUtf8 = false;    // --reread-utf8: --from reads UTF-8 files too
  bool force = false;         // --force: --from converts what it reads as no language too
  bool keepDeclarations = false; // --keep-declarations: the text's own say of its charset stays
  std::optional<bool> mark;   // --mark, --no-mark; nothing when neither is given
  bool inPlace = false;       // -i
  bool dryRun = false;        // -n: decide and report, write nothing
  bool recursive = false;     // -r: the files under each folder operand
  bool crossFileSystems = false; // with -r, enter other file systems too
  bool followSymlinks = false;   // --in-place converts a link's target
  bool breakLinks = false;       // --in-place splits a file's hard links
  bool dropAttributes = false;   // --in-place converts what keeps not all it owned
  bool sync = true;              // --no-sync: no fsync before and after a rename
  // convert --to, by the name it goes by; UTF-8 for to-utf8.
  std::string to;
  // convert --unrepresentable: what becomes of a character `to` has no form for.
  Tarsel::Core::Unrepresentable unrepresentable = Tarsel::Core::Unrepresentable::Fail;
  bool all = false;              // list --all: every charset iconv converts
};

// Reads the arguments after the program's name. Throws UsageError.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

} // namespace charset_recode
