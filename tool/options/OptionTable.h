#pragma once

#include <string>
#include <vector>

namespace charset_recode {

// Every option the tool takes, written once: the command line is parsed by
// it, and --help, the manual page and the bash completion are made from it.
enum class OptionId {
  Brief,
  Null,
  Json,
  Verbose,
  Jobs,
  Sample,
  Recursive,
  CrossFileSystems,
  From,
  To,
  Unrepresentable,
  RereadUtf8,
  Force,
  KeepDeclarations,
  Mark,
  NoMark,
  InPlace,
  DryRun,
  FollowSymlinks,
  BreakLinks,
  DropAttributes,
  NoSync,
  All,
  Help,
  Version,
};

struct OptionSpec {
  OptionId id;
  char shortName;        // 'b'; '\0' when it has none
  const char* longName;  // "brief", without the dashes
  const char* valueName; // "N"; nullptr when the option takes no value
  const char* commands;  // "detect bom": the commands that take it; "*" for all
  const char* help;      // one sentence or two
};

const std::vector<OptionSpec>& OptionTable();

// The options of one command, in the table's order; --help and --version
// last. An option has one row per command: the first that names it.
std::vector<const OptionSpec*> OptionsOf(const std::string& command);

// "-j, --jobs N", "--from CHARSET", "-b, --brief".
std::string FlagsOf(const OptionSpec& option);

} // namespace charset_recode
