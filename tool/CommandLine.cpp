/*
 * Turns the program's arguments into an Invocation, or throws a UsageError that says what to type
 * instead. The first argument picks version, help or a command. For a command, each option is
 * looked up in that command's table and applied under its long name, while the other arguments
 * collect as operands. Operands are checked only after the last argument, because what is allowed
 * depends on options that may follow them.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "DisplayText.h"
#include "HelpText.h"

namespace charset_recode {

namespace {

std::string SeeHelp(const std::string& command) { return "; type 'charset-recode help " + command + "'"; }

// A whole number in [least, most], or a usage error that names the option.
std::uint64_t Number(const std::string& command, const std::string& option, const std::string& text,
                     std::uint64_t least, std::uint64_t most) {
  // The digits are checked here because strtoull would also take leading spaces and a sign.
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Nineteen digits always fit in 64 bits. Longer text becomes 0, which is refused because the
  // callers' least value is 1; this also refuses a small number padded with zeros beyond 19
  // digits.
  const std::uint64_t value = digits && text.size() <= 19 ? std::strtoull(text.c_str(), nullptr, 10) : 0;
  if (!digits || value < least || value > most)
    throw UsageError(command + ": " + option + " takes a number from " + std::to_string(least) + " to " +
                     std::to_string(most) + ", not '" + Displayed(text) + "'" + SeeHelp(command));
  return value;
}

// Every entry needs a long name: it is compared without a null test and is the key by which Apply
// knows the option.
struct OptionSpec {
  const char* shortName; // "-b", or nullptr
  const char* longName;  // "--brief"
  bool takesValue;
};

// The tables are static, so the reference stays valid. A command without a table gets the empty
// one, and any option but help is then unknown to it.
const std::vector<OptionSpec>& OptionsOf(const std::string& command) {
  static const std::vector<OptionSpec> none;
  static const std::vector<OptionSpec> detect = {
      {"-b", "--brief", false}, {"-j", "--jobs", true},          {nullptr, "--sample", true},
      {"-0", "--null", false},  {nullptr, "--json", false},      {"-v", "--verbose", false},
      {"-r", "--recursive", false}, {nullptr, "--cross-file-systems", false}};
  static const std::vector<OptionSpec> brief = {{"-b", "--brief", false}, {"-0", "--null", false}};
  static const std::vector<OptionSpec> toUtf8 = {
      {nullptr, "--from", true},          {nullptr, "--no-mark", false},     {nullptr, "--mark", false},
      {"-i", "--in-place", false},        {"-j", "--jobs", true},            {"-v", "--verbose", false},
      {"-n", "--dry-run", false},         {nullptr, "--json", false},        {"-r", "--recursive", false},
      {nullptr, "--cross-file-systems", false}, {nullptr, "--follow-symlinks", false},
      {nullptr, "--break-links", false},  {nullptr, "--drop-attributes", false}, {nullptr, "--no-sync", false}};
  if (command == "detect")
    return detect;
  if (command == "bom" || command == "codepage")
    return brief;
  if (command == "to-utf8")
    return toUtf8;
  return none;
}

// The value is empty for options that take none. A name with no branch here changes nothing, so a
// new table entry needs a branch too. When options contradict each other the last one wins:
// "--no-mark --mark" leaves the mark on.
void Apply(Invocation& invocation, const std::string& option, const std::string& value) {
  const std::string& command = invocation.command;
  if (option == "--brief") {
    invocation.brief = true;
  } else if (option == "--jobs") {
    // The upper limit keeps the cast to unsigned from losing anything. Zero is refused because
    // CheckOperands reads a jobs value of 0 as "not given".
    invocation.jobs = static_cast<unsigned>(Number(command, "-j", value, 1, 1024));
  } else if (option == "--sample") {
    // "all" becomes the largest 64-bit value, which no typed number can reach, as those end at
    // 2^40.
    if (value == "all")
      invocation.sample = std::numeric_limits<std::uint64_t>::max();
    else
      invocation.sample = Number(command, "--sample", value, 1, std::uint64_t{1} << 40);
  } else if (option == "--from") {
    // Reached by "--from=" as well as by an empty argument after --from.
    if (value.empty())
      throw UsageError(command + ": --from takes a charset name, such as WINDOWS-1251" + SeeHelp(command));
    invocation.from = value;
  } else if (option == "--no-mark") {
    invocation.mark = false;
  } else if (option == "--mark") {
    invocation.mark = true;
  } else if (option == "--in-place") {
    invocation.inPlace = true;
  } else if (option == "--null") {
    invocation.null = true;
  } else if (option == "--json") {
    invocation.json = true;
  } else if (option == "--verbose") {
    invocation.verbose = true;
  } else if (option == "--dry-run") {
    invocation.dryRun = true;
  } else if (option == "--recursive") {
    invocation.recursive = true;
  } else if (option == "--cross-file-systems") {
    invocation.crossFileSystems = true;
  } else if (option == "--follow-symlinks") {
    invocation.followSymlinks = true;
  } else if (option == "--break-links") {
    invocation.breakLinks = true;
  } else if (option == "--drop-attributes") {
    invocation.dropAttributes = true;
  } else if (option == "--no-sync") {
    invocation.sync = false;
  }
}

// Starts at index 1, after the command itself. Options and operands may be mixed in any order
// until "--" ends the options.
void ParseCommand(Invocation& invocation, const std::vector<std::string>& arguments) {
  const std::string& command = invocation.command;
  const std::vector<OptionSpec>& options = OptionsOf(command);
  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is an operand, and so is an empty argument, which must be ruled out before its
    // first character is looked at. After "--" everything is an operand, even a second "--".
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      invocation.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      // Has to come before the next line: `command` is a reference to the field which that line
      // overwrites. The arguments after the help option are not read, but a mistake before it has
      // already thrown.
      invocation.helpTopic = command;
      invocation.command = "help";
      return;
    }
    // --name=value, --name value, -j4, -j 4
    const std::size_t equals = argument.find('=');
    // "--jobs=4" gives "--jobs", and "--jobs" without "=" stays whole. A short option is its first
    // two characters, so "-j4" gives "-j".
    const std::string name = argument.compare(0, 2, "--") == 0 ? argument.substr(0, equals) : argument.substr(0, 2);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : options)
      if (name == candidate.longName || (candidate.shortName != nullptr && name == candidate.shortName))
        spec = &candidate;
    // Anything left after the name must be a value. Short options therefore cannot be joined:
    // "-b0" is refused as unknown, not read as -b and -0.
    const bool attached = name.size() < argument.size();
    if (spec == nullptr || (attached && !spec->takesValue)) {
      std::string message = command + ": unknown option '" + Displayed(argument) + "'" + SeeHelp(command);
      // The fallback command takes no operands, so the hint about file names is left out for it.
      if (!options.empty() || command != "fallback")
        message += "; to name a file that begins with -, type 'charset-recode " + command + " -- " +
                   Displayed(argument) + "'";
      throw UsageError(message);
    }
    // "-j4", "-j=4" and "--jobs=4" all give "4", with one "=" skipped. Otherwise the next argument
    // is used up as the value even when it begins with "-": "-j -v" hands "-v" to Number, which
    // refuses it.
    std::string value;
    if (spec->takesValue) {
      if (attached)
        value = argument.substr(name.size() + (argument[name.size()] == '=' ? 1 : 0));
      else if (i + 1 < arguments.size())
        value = arguments[++i];
      else
        throw UsageError(command + ": " + name + " needs a value" + SeeHelp(command));
    }
    // Passing the long name means that Apply has to know one spelling only: "-j4" arrives as
    // "--jobs" with "4".
    Apply(invocation, spec->longName, value);
  }
}

// Runs once the options are complete. The detect and bom commands may have no operands at all;
// only empty names are refused there.
void CheckOperands(const Invocation& invocation) {
  const std::string& command = invocation.command;
  const std::size_t count = invocation.operands.size();
  if (command == "codepage") {
    if (count == 0)
      throw UsageError("codepage: no TAG given; type a language tag such as 'charset-recode codepage ru-RU'");
    for (const std::string& tag : invocation.operands)
      if (tag.empty())
        throw UsageError("codepage: an empty TAG; type a language tag such as 'charset-recode codepage ru-RU'");
  } else if (command == "fallback") {
    if (count != 0)
      throw UsageError("fallback takes no arguments; type 'charset-recode fallback'");
  } else if (command == "to-utf8") {
    // In place, each operand is a file to convert; otherwise there are one or two, the input and
    // the output.
    if (invocation.inPlace) {
      if (count == 0)
        throw UsageError("to-utf8: --in-place needs at least one FILE; type 'charset-recode to-utf8 --in-place "
                         "notes.txt'");
      if (std::find(invocation.operands.begin(), invocation.operands.end(), "-") != invocation.operands.end())
        throw UsageError("to-utf8: --in-place cannot convert standard input; type 'charset-recode to-utf8 - OUT'");
    } else {
      if (count == 0 || count > 2)
        throw UsageError("to-utf8 takes IN and, if you like, OUT; type 'charset-recode to-utf8 IN OUT'" +
                         (count > 2 ? std::string(", or --in-place for many files") : std::string()));
      // Still 0 unless -j was given, since Number accepts nothing below 1.
      if (invocation.jobs != 0)
        throw UsageError("to-utf8: -j goes with --in-place; type 'charset-recode to-utf8 --in-place -j 4 FILE...'");
    }
  } else if (command == "detect" || command == "bom") {
    for (const std::string& file : invocation.operands)
      if (file.empty())
        throw UsageError(command + ": an empty FILE; type a file's name, or - for standard input");
  }
}

} // namespace

// Expects the arguments without the program's name, so that the first one is the command.
Invocation ParseCommandLine(const std::vector<std::string>& arguments) {
  Invocation invocation;
  if (arguments.empty())
    throw UsageError("no command given; the commands are " + CommandList() + "; type 'charset-recode help'");
  const std::string& first = arguments[0];
  if (first == "--version" || first == "-V") {
    if (arguments.size() != 1)
      throw UsageError("--version takes no arguments; type 'charset-recode --version'");
    invocation.command = "version";
    return invocation;
  }
  if (first == "-h" || first == "--help" || first == "help") {
    invocation.command = "help";
    // Only the word help takes a topic: "help detect" is accepted, "--help detect" is not.
    if (arguments.size() > 2 || (arguments.size() == 2 && first != "help"))
      throw UsageError("help takes one COMMAND at most; type 'charset-recode help' or 'charset-recode help detect'");
    if (arguments.size() == 2) {
      if (FindCommandHelp(arguments[1]) == nullptr)
        throw UsageError("no command '" + Displayed(arguments[1]) + "'; the commands are " + CommandList());
      invocation.helpTopic = arguments[1];
    }
    return invocation;
  }
  if (FindCommandHelp(first) == nullptr || first == "help") {
    // An empty first argument also ends here: its first character then reads as zero, and it is
    // called a command.
    throw UsageError((first[0] == '-' ? "unknown option '" : "unknown command '") + Displayed(first) +
                     "'; the commands are " + CommandList() + "; type 'charset-recode help'");
  }
  invocation.command = first;
  ParseCommand(invocation, arguments);
  // ParseCommand may have turned the command into help. Its operands no longer matter then, so
  // "to-utf8 --help" is not refused for lacking an input.
  if (invocation.command != "help")
    CheckOperands(invocation);
  return invocation;
}

} // namespace charset_recode
