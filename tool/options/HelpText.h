#pragma once

#include <string>
#include <vector>

namespace charset_recode {

// What the tool tells of each command, written once: --help, help COMMAND
// and the manual page are made from it and from the option table.
struct CommandHelp {
  const char* name;
  const char* summary;             // what it does, in one line
  std::vector<const char*> usages; // the arguments after the command's name, one form each
  const char* description;         // more, in a paragraph; may be empty
  const char* example;             // one command line
  const char* exampleNote;         // what it does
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

// The exit statuses, in a sentence.
extern const char* const kExitStatus;

} // namespace charset_recode
