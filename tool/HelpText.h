#pragma once

#include <string>
#include <vector>

namespace charset_recode {

// What the tool tells of itself, written once: --help, help COMMAND and the
// manual page are all made from it.
struct OptionHelp {
  const char* flags;       // "-j, --jobs N"
  const char* description; // one sentence or two
};

struct CommandHelp {
  const char* name;
  const char* summary;     // what it does, in one line
  const char* usage;       // the arguments after the command's name
  const char* description; // more, in a paragraph; may be empty
  std::vector<OptionHelp> options;
  const char* example;     // one command line
  const char* exampleNote; // what it does
};

const std::vector<CommandHelp>& CommandHelps();

// The help of one command; nullptr for a name that is none.
const CommandHelp* FindCommandHelp(const std::string& name);

// "detect, bom, to-utf8, codepage, fallback and help".
std::string CommandList();

// The text of --help and of `help` alone.
std::string GeneralHelp();

// The text of `COMMAND --help` and `help COMMAND`.
std::string HelpOf(const CommandHelp& command);

// The manual page, in roff.
std::string ManualPage(const std::string& version);

} // namespace charset_recode
