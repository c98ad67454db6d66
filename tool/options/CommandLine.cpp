/*
 * Turns the arguments into an Invocation, or throws a UsageError that says what to type instead.
 * ParseCommandLine settles the command, ParseCommand runs getopt_long over the rest with tables
 * made from the option table, and Apply stores each option found. CheckCombinations then refuses
 * options that do not go together, and CheckOperands checks the operands and fills in defaults; it
 * comes second because its messages quote the target name that the first has settled. getopt_long
 * keeps its state in globals, so two parses must not run at once.
 */
#include "options/CommandLine.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include <CharsetRecode/CharsetEncoding.h>

#include "report/DisplayText.h"
#include "options/HelpText.h"
#include "options/OptionTable.h"

namespace charset_recode {

namespace {

std::string SeeHelp(const std::string& command) { return "; type 'charset-recode help " + command + "'"; }

// A whole number in [least, most], or a usage error that names the option.
std::uint64_t Number(const std::string& command, const std::string& option, const std::string& text,
                     std::uint64_t least, std::uint64_t most) {
  // Checked by hand because strtoull is more lenient: it skips leading spaces, takes a sign, so
  // that "-1" wraps to a huge value, and stops quietly at the first letter of "12x".
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Nineteen digits fit in 64 bits, so strtoull cannot overflow. Longer text becomes 0, which is
  // refused because the callers pass a least of 1; with a least of 0 it would be taken as 0.
  const std::uint64_t value = digits && text.size() <= 19 ? std::strtoull(text.c_str(), nullptr, 10) : 0;
  if (!digits || value < least || value > most)
    throw UsageError(command + ": " + option + " takes a number from " + std::to_string(least) + " to " +
                     std::to_string(most) + ", not " + Quoted(text) + SeeHelp(command));
  return value;
}

// The value is empty for an option that takes none. Options are applied in the order given, so the
// last of several wins, as with --mark followed by --no-mark.
void Apply(Invocation& invocation, OptionId option, const std::string& value) {
  const std::string& command = invocation.command;
  switch (option) {
  case OptionId::Brief: invocation.brief = true; break;
  case OptionId::Null: invocation.null = true; break;
  case OptionId::Json: invocation.json = true; break;
  case OptionId::Verbose: invocation.verbose = true; break;
  // At least 1, since CheckCombinations reads 0 as "no -j given".
  case OptionId::Jobs: invocation.jobs = static_cast<unsigned>(Number(command, "-j", value, 1, 1024)); break;
  case OptionId::Sample:
    // The largest number accepted is 2 to the 40th, 1099511627776, so no number typed can be
    // mistaken for "all".
    invocation.sample = value == "all" ? std::numeric_limits<std::uint64_t>::max()
                                       : Number(command, "--sample", value, 1, std::uint64_t{1} << 40);
    break;
  case OptionId::Recursive: invocation.recursive = true; break;
  case OptionId::CrossFileSystems: invocation.crossFileSystems = true; break;
  case OptionId::From:
    // getopt_long accepts "--from=" with an empty value. It has to be refused here, since an empty
    // name later means that --from was not given.
    if (value.empty())
      throw UsageError(command + ": --from takes a charset name, such as WINDOWS-1251" + SeeHelp(command));
    invocation.from = value;
    break;
  case OptionId::To:
    if (value.empty())
      throw UsageError(command + ": --to takes a charset name, such as WINDOWS-1251" + SeeHelp(command));
    invocation.to = value;
    break;
  case OptionId::Unrepresentable:
    if (value == "fail")
      invocation.unrepresentable = Tarsel::Core::Unrepresentable::Fail;
    else if (value == "replace")
      invocation.unrepresentable = Tarsel::Core::Unrepresentable::Replace;
    else if (value == "drop")
      invocation.unrepresentable = Tarsel::Core::Unrepresentable::Drop;
    else
      throw UsageError(command + ": --unrepresentable takes fail, replace or drop, not " + Quoted(value) +
                       SeeHelp(command));
    break;
  case OptionId::RereadUtf8: invocation.rereadUtf8 = true; break;
  case OptionId::Force: invocation.force = true; break;
  case OptionId::KeepDeclarations: invocation.keepDeclarations = true; break;
  // Three states: unset until --mark or --no-mark is seen, then true or false.
  case OptionId::Mark: invocation.mark = true; break;
  case OptionId::NoMark: invocation.mark = false; break;
  case OptionId::InPlace: invocation.inPlace = true; break;
  case OptionId::DryRun: invocation.dryRun = true; break;
  case OptionId::FollowSymlinks: invocation.followSymlinks = true; break;
  case OptionId::BreakLinks: invocation.breakLinks = true; break;
  case OptionId::DropAttributes: invocation.dropAttributes = true; break;
  case OptionId::NoSync: invocation.sync = false; break;
  case OptionId::All: invocation.all = true; break;
  case OptionId::Help:
    // The topic must be taken first: `command` is a reference to invocation.command, so after the
    // next line it reads "help".
    invocation.helpTopic = command;
    invocation.command = "help";
    break;
  case OptionId::Version: invocation.command = "version"; break;
  }
}

// getopt_long's view of a command's options: each returns its short name,
// or, when it has none, kLongOnly plus its place among them.
constexpr int kLongOnly = 256;

// An option's place in `options` is part of the value getopt_long returns for it, so the vector
// must not change once the tables are built. The long names are pointers into the option table,
// not copies.
struct GetoptTables {
  std::vector<const OptionSpec*> options;
  std::string shortOptions;
  std::vector<struct option> longOptions;

  explicit GetoptTables(const std::string& command) : options(OptionsOf(command)) {
    // "-": operands are returned in place, so that options may follow them
    // and the argument at fault is known; ":": a missing value is told from
    // an unknown option.
    shortOptions = "-:";
    // An option with short name j returns 'j', which is 106; one without a short name at index 2
    // returns 256 + 2 = 258. Starting at 256 keeps these clear of the characters and of the 1 that
    // marks an operand.
    for (std::size_t i = 0; i < options.size(); ++i) {
      const OptionSpec& spec = *options[i];
      const int hasArgument = spec.valueName != nullptr ? required_argument : no_argument;
      if (spec.shortName != '\0')
        shortOptions += std::string(1, spec.shortName) + (hasArgument == required_argument ? ":" : "");
      longOptions.push_back({spec.longName, hasArgument, nullptr,
                             spec.shortName != '\0' ? spec.shortName : kLongOnly + static_cast<int>(i)});
    }
    // getopt_long finds the end of the array by this entry of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});
  }

  // Undoes the numbering above: 106 finds the option with short name j, and 258 the one at index
  // 2. A value that belongs to no option gives null.
  const OptionSpec* Find(int value) const {
    for (std::size_t i = 0; i < options.size(); ++i)
      if ((options[i]->shortName != '\0' && value == options[i]->shortName) || value == kLongOnly + static_cast<int>(i))
        return options[i];
    return nullptr;
  }

  // The long options that `given` ("--sam") abbreviates.
  std::vector<std::string> Abbreviated(const std::string& given) const {
    std::vector<std::string> names;
    for (const OptionSpec* spec : options)
      if (std::string(spec->longName).compare(0, given.size(), given) == 0)
        names.push_back(std::string("--") + spec->longName);
    return names;
  }
};

// Two names become "a or b", three become "a, b or c"; a single name stands alone.
std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return list;
}

// The usage error for what getopt_long refused in `argument`.
[[noreturn]] void Refuse(const std::string& command, const GetoptTables& tables, const std::string& argument,
                         int refused, bool missingValue) {
  const bool isLong = argument.compare(0, 2, "--") == 0;
  // For "--sample=5" the name is "--sample". In a cluster such as "-bx" with x unknown it is "-x",
  // since the argument alone does not tell which letter was refused.
  const std::string name = isLong ? argument.substr(0, argument.find('=')) : std::string("-") + static_cast<char>(refused);
  // optopt: the option at fault, or 0 for a long name that is none.
  const OptionSpec* spec = refused != 0 ? tables.Find(refused) : nullptr;
  // Tested first, because the next test would take any other known long option for one given a
  // value it does not take. The long name comes from the table, so an abbreviation is reported in
  // full.
  if (missingValue)
    throw UsageError(command + ": " + (spec != nullptr && isLong ? std::string("--") + spec->longName : name) +
                     " needs a value" + SeeHelp(command));
  if (spec != nullptr && isLong) // --brief=yes
    throw UsageError(command + ": --" + spec->longName + " takes no value, not " +
                     Quoted(argument.substr(argument.find('=') + 1)) + SeeHelp(command));
  if (isLong) {
    // The two dashes are dropped because the table holds bare names. An unknown long name and an
    // ambiguous one arrive here alike, and the count of matches tells them apart.
    const std::vector<std::string> candidates = tables.Abbreviated(name.substr(2));
    if (candidates.size() > 1)
      throw UsageError(command + ": " + Quoted(name) + " is short for more than one option: " + Listed(candidates) +
                       SeeHelp(command));
  }
  // The whole argument is added when the name is just part of it: "-x" in "-bx", or "--foo" in
  // "--foo=1".
  std::string message = command + ": unknown option " + Quoted(name) +
                        (name != argument ? " in " + Quoted(argument) : std::string()) + SeeHelp(command);
  if (command != "fallback")
    message += "; to name a file that begins with -, type 'charset-recode " + command + " -- " + QuotedName(argument) + "'";
  throw UsageError(message);
}

void ParseCommand(Invocation& invocation, const std::vector<std::string>& arguments) {
  const std::string command = invocation.command;
  const GetoptTables tables(command);
  // getopt_long wants pointers to non-const characters, and optarg points into these strings, so
  // they must outlive the loop and must not be resized after their addresses are taken.
  std::vector<std::string> copies(arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("charset-recode"));
  for (std::string& copy : copies)
    argv.push_back(copy.data());
  // Counted before the closing null pointer is added, which argc must not include.
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  // Keeps getopt_long from printing its own messages; Refuse words the errors.
  opterr = 0;
  optind = 0; // starts getopt_long afresh
  for (;;) {
    // Without permutation each call reads on from the argument it stopped in.
    const int at = std::max(optind, 1);
    const int given = getopt_long(argc, argv.data(), tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
    // Reached at the end of the arguments or at "--"; what follows "--" is picked up after the
    // loop.
    if (given == -1)
      break;
    // The leading "-" in shortOptions makes getopt_long return 1 for an operand, with its text in
    // optarg.
    if (given == 1) {
      invocation.operands.push_back(OperandNamed(optarg));
      continue;
    }
    if (given == '?' || given == ':')
      Refuse(command, tables, argv[at], optopt, given == ':');
    // Not null here: getopt_long returns just the values the tables gave it, and Find searches the
    // same options.
    const OptionSpec* spec = tables.Find(given);
    // optarg is null for an option without a value, and a std::string must not be made from a null
    // pointer, hence the empty text.
    Apply(invocation, spec->id, spec->valueName != nullptr ? optarg : "");
    // As in GNU tools, --help and --version answer at once, whatever follows.
    if (spec->id == OptionId::Help || spec->id == OptionId::Version)
      return;
  }
  // Takes the words after "--" as operands even if they begin with "-". Without a "--" nothing is
  // left over, since the loop has already read the operands in place.
  for (int i = optind; i < argc; ++i)
    invocation.operands.push_back(OperandNamed(argv[i]));
}

// convert's --to: required, by the name it goes by, and a mark only where
// the target may have one.
void CheckTarget(Invocation& invocation) {
  const std::string see = SeeHelp("convert");
  if (invocation.to.empty())
    throw UsageError("convert: no --to given; name the charset to write, as in 'charset-recode convert --to "
                     "WINDOWS-1251 IN OUT'");
  const std::string name = Tarsel::Core::CharsetEncoding::TargetName(invocation.to);
  if (name.empty())
    throw UsageError("convert: --to " + Quoted(invocation.to) + " is no charset iconv writes" + see);
  // From here on the settled name replaces what was typed, both in the comparisons below and in
  // CheckOperands' messages.
  invocation.to = name;
  const bool markable = name == "UTF-8" || name == "UTF-16" || name == "UTF-32";
  // An unset mark counts as false, so just an explicit --mark is refused; --no-mark is accepted
  // with any target.
  if (invocation.mark.value_or(false) && !markable)
    throw UsageError("convert: --mark goes with --to UTF-8, UTF-16 or UTF-32; " + name + " has no byte-order mark" +
                     see);
}

// Options that belong to another form of the command.
void CheckCombinations(Invocation& invocation) {
  const std::string& command = invocation.command;
  // Throws, so the first combination found wrong is the one reported and the checks after it do
  // not run.
  const auto refuse = [&](const std::string& what) { throw UsageError(command + ": " + what + SeeHelp(command)); };
  if (invocation.crossFileSystems && !invocation.recursive)
    refuse("--cross-file-systems goes with -r");
  if (command == "detect") {
    if (invocation.json && (invocation.brief || invocation.null))
      refuse("--json says all by itself; it goes with neither -b nor -0");
  }
  // The checks below concern the two converting commands. The test of -r above comes before this
  // return because it holds for the other commands too.
  if (command != "to-utf8" && command != "convert")
    return;
  if (command == "convert")
    CheckTarget(invocation);
  // An empty `from` means that --from was not given, as Apply lets no empty name through.
  if (invocation.rereadUtf8 && invocation.from.empty())
    refuse("--reread-utf8 goes with --from: it names what to read UTF-8 files as");
  if (invocation.force && invocation.from.empty())
    refuse("--force goes with --from: it converts files as the charset named");
  if (invocation.json && !invocation.dryRun && !invocation.inPlace)
    refuse("--json goes with --dry-run or --in-place: standard output is OUT's");
  // What follows concerns the form with IN and OUT, so --in-place may be combined with -j, -r and
  // --follow-symlinks.
  if (invocation.inPlace)
    return;
  if (invocation.jobs != 0)
    throw UsageError(command + ": -j goes with --in-place; type 'charset-recode " + command + " --in-place -j 4 FILE...'");
  if (invocation.recursive)
    throw UsageError(command + ": -r goes with --in-place; type 'charset-recode " + command + " --in-place -r FOLDER'");
  // --break-links and --drop-attributes also rule an OUT that exists.
  if (invocation.followSymlinks)
    refuse("--follow-symlinks goes with --in-place");
}

// The files of detect, bom and to-utf8: standard input when none is named
// and it is no terminal, as iconv reads it.
void DefaultToStandardInput(Invocation& invocation, const std::string& missing) {
  if (!invocation.operands.empty())
    return;
  // At a terminal the command would sit waiting for typed input, so a missing name is reported
  // instead.
  if (::isatty(STDIN_FILENO))
    throw UsageError(invocation.command + ": no " + missing + " given; name one, or - for standard input");
  invocation.operands.push_back(OperandNamed("-"));
}

// Checks the operand count and names for the command, and for the commands that read files may
// also add the default operand, so the list can be longer afterwards than what was typed.
void CheckOperands(Invocation& invocation) {
  const std::string& command = invocation.command;
  const std::size_t count = invocation.operands.size();
  if (command == "codepage") {
    if (count == 0)
      throw UsageError("codepage: no TAG given; type a language tag such as 'charset-recode codepage ru-RU'");
    for (const Operand& tag : invocation.operands)
      if (tag.name.empty())
        throw UsageError("codepage: an empty TAG; type a language tag such as 'charset-recode codepage ru-RU'");
  } else if (command == "fallback") {
    if (count != 0)
      throw UsageError("fallback takes no arguments; type 'charset-recode fallback'");
  } else if (command == "list") {
    if (count != 0)
      throw UsageError("list takes no arguments; type 'charset-recode list', or 'charset-recode list --all'");
  } else if (command == "to-utf8" || command == "convert") {
    // The form of convert's command line, with its --to.
    const std::string form = command == "convert" ? "convert --to " + invocation.to : command;
    if (invocation.inPlace) {
      if (count == 0)
        throw UsageError(command + ": --in-place needs at least one FILE; type 'charset-recode " + form +
                         " --in-place notes.txt'");
      // A "-" is refused wherever it stands among the files, because standard input has no file to
      // replace.
      if (std::any_of(invocation.operands.begin(), invocation.operands.end(),
                      [](const Operand& operand) { return operand.name == "-"; }))
        throw UsageError(command + ": --in-place cannot convert standard input; type 'charset-recode " + form +
                         " - OUT'");
    } else {
      // One operand is IN alone, two are IN and OUT, and none leaves IN to standard input.
      if (count > 2)
        throw UsageError(command + " takes IN and, if you like, OUT; type 'charset-recode " + form +
                         " IN OUT', or --in-place for many files");
      DefaultToStandardInput(invocation, "IN");
    }
  } else if (command == "detect" || command == "bom") {
    for (const Operand& file : invocation.operands)
      if (file.name.empty())
        throw UsageError(command + ": an empty FILE; type a file's name, or - for standard input");
    // As grep -r does: the folder it is run in.
    if (invocation.recursive && invocation.operands.empty())
      invocation.operands.push_back(OperandNamed("."));
    // Must follow the folder default above: with -r the list already holds ".", so this adds
    // nothing and standard input is not read.
    DefaultToStandardInput(invocation, "FILE");
  }
}

// The tool's own option before any command: -h, -V, --help, --version, or
// an abbreviation of one.
std::optional<OptionId> ToolOption(const std::string& argument) {
  if (argument == "-h" || argument == "-V")
    return argument == "-h" ? OptionId::Help : OptionId::Version;
  // "--ver" is matched by its "ver" against the start of "version". A bare "--" is kept out by the
  // length test, as its empty rest would match the first option. "--helpful" matches nothing,
  // since a name shorter than the typed text compares unequal.
  for (const OptionSpec* spec : OptionsOf("*"))
    if (argument.size() > 2 && argument.compare(0, 2, "--") == 0 &&
        std::string(spec->longName).compare(0, argument.size() - 2, argument, 2) == 0)
      return spec->id;
  return std::nullopt;
}

} // namespace

Invocation ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty())
    throw UsageError("no command given; the commands are " + CommandList() + "; type 'charset-recode help'");
  const std::string& first = arguments[0];
  // A lone "-" is not taken as an option; it goes on to be refused as an unknown command.
  if (first.size() > 1 && first[0] == '-') {
    const std::optional<OptionId> option = ToolOption(first);
    if (!option)
      throw UsageError("unknown option " + Quoted(first) + "; the commands are " + CommandList() +
                       "; type 'charset-recode help'");
    // --version -v also names the paths the kernels take here.
    const bool verboseVersion = *option == OptionId::Version && arguments.size() == 2 &&
                                (arguments[1] == "-v" || arguments[1] == "--verbose");
    if (arguments.size() != 1 && !verboseVersion)
      throw UsageError(*option == OptionId::Version
                           ? "--version takes no arguments; type 'charset-recode --version'"
                           : "help takes one COMMAND at most; type 'charset-recode help' or 'charset-recode help detect'");
    // The help topic stays empty here, as no command was named.
    Invocation invocation;
    invocation.command = *option == OptionId::Version ? "version" : "help";
    invocation.verbose = verboseVersion;
    return invocation;
  }
  Invocation invocation;
  if (first == "help") {
    invocation.command = "help";
    if (arguments.size() > 2)
      throw UsageError("help takes one COMMAND at most; type 'charset-recode help' or 'charset-recode help detect'");
    if (arguments.size() == 2) {
      // Checked while parsing, so that a mistyped topic is a usage error and not answered with the
      // general help.
      if (FindCommandHelp(arguments[1]) == nullptr)
        throw UsageError("no command " + Quoted(arguments[1]) + "; the commands are " + CommandList());
      invocation.helpTopic = arguments[1];
    }
    return invocation;
  }
  if (FindCommandHelp(first) == nullptr)
    throw UsageError("unknown command " + Quoted(first) + "; the commands are " + CommandList() +
                     "; type 'charset-recode help'");
  invocation.command = first;
  // CheckTarget, which settles the target, runs for convert alone, so to-utf8 gets its target
  // here.
  if (first == "to-utf8")
    invocation.to = Tarsel::Core::CharsetEncoding::UTF8;
  ParseCommand(invocation, std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  // A --help or --version after the command has replaced it. The checks are skipped because the
  // rest may be incomplete: "convert --help" has no --to and must still be answered.
  if (invocation.command == "help" || invocation.command == "version")
    return invocation;
  CheckCombinations(invocation);
  CheckOperands(invocation);
  return invocation;
}

} // namespace charset_recode
