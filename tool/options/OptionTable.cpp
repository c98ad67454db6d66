/*
 * Holds the option table and answers two questions about it: which options a command takes, and
 * how an option's flags are written. A row carries the words of the commands it applies to, and
 * picking a command's options means going through the rows in order, matching those words and
 * keeping the first row for each option id. Row order therefore decides both the order in the help
 * and which wording wins. What is handed out are pointers into the table, which is built once and
 * not changed.
 */
#include "options/OptionTable.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace charset_recode {

// Built on the first call and kept until the program ends, which is what makes the pointers taken
// into it lasting. An option may have several rows with the same id when its explanation depends
// on the command. Such rows agree in letter, long name and value name and differ in their commands
// and help text, so a change to a flag has to be made in each of them.
const std::vector<OptionSpec>& OptionTable() {
  using Id = OptionId;
  // A zero letter means no short form, and a null value name means that the option takes no value.
  // Commands are separated by spaces, and "*" alone stands for all. Rows made for convert must
  // stay above those shared by to-utf8 and convert: --mark has both, and convert gets the first,
  // which speaks of the --to charset, while to-utf8 matches just the second. With the two swapped,
  // convert would show the UTF-8 wording. The rows for "*" come last, so --help and --version end
  // each command's list.
  static const std::vector<OptionSpec> table = {
      {Id::Brief, 'b', "brief", nullptr, "detect bom",
       "Print the answers alone, one a line, without the file names; a file that fails gets an empty line."},
      {Id::Brief, 'b', "brief", nullptr, "codepage", "Print the answers alone, one a line, without the tags."},
      {Id::Null, '0', "null", nullptr, "detect bom codepage",
       "End each answer with a zero byte, not a newline, for xargs -0 and read -d ''."},
      {Id::Verbose, 'v', "verbose", nullptr, "detect", "Say how each answer was reached."},
      {Id::Json, '\0', "json", nullptr, "detect",
       "Print one JSON object a line for each file: its encoding, how it was reached and the evidence, or what "
       "failed."},
      {Id::Jobs, 'j', "jobs", "N", "detect", "Examine N files at once (default: the machine's cores)."},
      {Id::Sample, '\0', "sample", "BYTES|all", "detect",
       "Judge by the first BYTES bytes, or by the whole file (slower, more often right). The default is 64 KiB; "
       "100 gives the library's own 100-byte answer, with the language fallback. No more than 8 MiB is read, "
       "however much is asked for, and the tool says when it stopped there."},
      {Id::Recursive, 'r', "recursive", nullptr, "detect",
       "Examine the files under each FILE that is a folder, in name order, or under . when no FILE is given; "
       "symbolic links are not followed, and what is no regular file is reported and skipped."},
      {Id::CrossFileSystems, '\0', "cross-file-systems", nullptr, "detect",
       "With -r, enter folders that are on other file systems too."},
      // convert's own, and its words where they differ from to-utf8's.
      {Id::To, 't', "to", "CHARSET", "convert",
       "Write the files in CHARSET: any name iconv writes, and every name this tool answers and their aliases "
       "(cp1251 is WINDOWS-1251). UTF-16 and UTF-32 begin with a byte-order mark, little-endian after it, "
       "unless --no-mark (then big-endian, without one); UTF-16LE, UTF-16BE, UTF-32LE and UTF-32BE have none."},
      {Id::Unrepresentable, '\0', "unrepresentable", "fail|replace|drop", "convert",
       "What becomes of a character the --to charset has no form for: fail (the default) names it, with its line and "
       "byte, and writes nothing; replace writes what iconv's //TRANSLIT gives for it (a letter without its "
       "accent, ? where there is nothing better); drop leaves it out, as iconv -c does. -v, --json and the "
       "summary count them."},
      {Id::KeepDeclarations, '\0', "keep-declarations", nullptr, "convert",
       "Leave the text's own word of its charset as it is: the XML declaration, HTML meta charset or content "
       "type, CSS @charset, Emacs, vim or Python coding cookie. By default it is rewritten to name the --to charset."},
      {Id::Mark, '\0', "mark", nullptr, "convert",
       "With --to UTF-8, begin the text with a byte-order mark; with --in-place, give one to the files in the --to "
       "charset that have none. UTF-16 and UTF-32 have one anyway."},
      {Id::NoMark, '\0', "no-mark", nullptr, "convert",
       "Write no byte-order mark: the default for UTF-8; UTF-16 and UTF-32 are then big-endian. With "
       "--in-place, take it off the files in the --to charset that have one."},
      {Id::InPlace, 'i', "in-place", nullptr, "convert",
       "Convert each FILE in its place, keeping its permissions; a file in the --to charset already is left as it is "
       "(ASCII too, where it writes ASCII as it is), and so is binary data. A job of several files ends "
       "with a summary on standard error."},
      {Id::Json, '\0', "json", nullptr, "convert",
       "With --dry-run or --in-place, print one JSON object a line for each file, in the order named: the "
       "encoding it is read as, how that was reached, and what became of it (converted, already in the --to charset, "
       "skipped and why, or failed and why). Names that are not UTF-8 have each such byte as \\udc80 to "
       "\\udcff."},
      {Id::From, '\0', "from", "CHARSET", "to-utf8 convert",
       "Read the files that need converting as CHARSET: any name iconv knows, and every name this tool answers. "
       "A file with a byte-order mark is still read as what the mark says, a file that is UTF-8 stays as it is, "
       "and binary data is skipped. A file that CHARSET reads as no language while another charset reads it "
       "confidently is left as it is, with both named."},
      {Id::RereadUtf8, '\0', "reread-utf8", nullptr, "to-utf8 convert",
       "With --from, read files that are UTF-8 as CHARSET too: to undo a conversion that was wrong."},
      {Id::Force, '\0', "force", nullptr, "to-utf8 convert",
       "With --from, convert as CHARSET even the files that it reads as no language while another charset reads "
       "them confidently."},
      {Id::KeepDeclarations, '\0', "keep-declarations", nullptr, "to-utf8 convert",
       "Leave the text's own word of its charset as it is: the XML declaration, HTML meta charset or content "
       "type, CSS @charset, Emacs, vim or Python coding cookie. By default it is rewritten to say UTF-8."},
      {Id::Mark, '\0', "mark", nullptr, "to-utf8 convert",
       "Begin the UTF-8 with a byte-order mark; with --in-place, give one to the UTF-8 files that have none."},
      {Id::NoMark, '\0', "no-mark", nullptr, "to-utf8 convert",
       "Write no byte-order mark (the default); with --in-place, take it off the UTF-8 files that have one."},
      {Id::InPlace, 'i', "in-place", nullptr, "to-utf8 convert",
       "Convert each FILE in its place, keeping its permissions; a file that is UTF-8 already is left as it is, "
       "unless --mark or --no-mark asks for all to be alike, and so is binary data. A job of several files ends "
       "with a summary on standard error."},
      {Id::DryRun, 'n', "dry-run", nullptr, "to-utf8 convert",
       "Do all the run does but write: say how each file would be read, with the run's messages and exit status."},
      {Id::Verbose, 'v', "verbose", nullptr, "to-utf8 convert", "Say for each file what was done with it, and why."},
      {Id::Json, '\0', "json", nullptr, "to-utf8 convert",
       "With --dry-run or --in-place, print one JSON object a line for each file, in the order named: the "
       "encoding it is read as, how that was reached, and what became of it (converted, already UTF-8, skipped "
       "and why, or failed and why). Names that are not UTF-8 have each such byte as \\udc80 to \\udcff."},
      {Id::Jobs, 'j', "jobs", "N", "to-utf8 convert",
       "With --in-place, convert N files at once (default: the machine's cores)."},
      {Id::Recursive, 'r', "recursive", nullptr, "to-utf8 convert",
       "With --in-place, convert the files under each FILE that is a folder, in name order; symbolic links are "
       "not followed, and what is no regular file is reported and skipped, as binary files are."},
      {Id::CrossFileSystems, '\0', "cross-file-systems", nullptr, "to-utf8 convert",
       "With -r, enter folders that are on other file systems too."},
      {Id::FollowSymlinks, '\0', "follow-symlinks", nullptr, "to-utf8 convert",
       "With --in-place, convert the file that a symbolic link FILE points to, and keep the link."},
      {Id::BreakLinks, '\0', "break-links", nullptr, "to-utf8 convert",
       "With --in-place, convert a file that has other hard links too; they keep the old text. Without it, an "
       "OUT that exists is replaced only when it has no other hard links: with it, this name alone gets the new "
       "text."},
      {Id::DropAttributes, '\0', "drop-attributes", nullptr, "to-utf8 convert",
       "With --in-place, or for an OUT that exists, convert a file even when its new copy cannot keep all that "
       "the old one had (owner, extended attributes, ACLs). Without it, an OUT that exists keeps its owner, "
       "group, mode, ACL and extended attributes, or is left as it was."},
      {Id::NoSync, '\0', "no-sync", nullptr, "to-utf8 convert",
       "Do not flush a new file to disk before it takes the place of the old one (with --in-place, or an OUT "
       "that exists): faster, but a system crash may leave it empty."},
      {Id::All, 'a', "all", nullptr, "list",
       "List every charset iconv converts here, by its name and its aliases, not only those a decision weighs."},
      {Id::Json, '\0', "json", nullptr, "list",
       "Print one JSON object a line for each charset: its name, its script and languages (without --all), its "
       "aliases."},
      {Id::Help, 'h', "help", nullptr, "*", "Show this help and stop."},
      {Id::Version, 'V', "version", nullptr, "*", "Show the version and stop."},
  };
  return table;
}

namespace {

// Read at every start, for each option: a scan, not a stream, which would
// cost more than the rest of parsing the command line.
bool Names(const char* commands, const std::string& command) {
  // A view of the row's own characters, so neither this nor the pieces cut from it below allocate
  // memory.
  const std::string_view names(commands);
  // Such a row fits whatever command is asked for, even a name that is no command. Asked the other
  // way, with "*" as the command, rows that list commands do not match, as none has "*" among its
  // words; that is how the common options are picked out alone.
  if (names == "*")
    return true;
  for (std::size_t at = 0; at < names.size();) {
    // For the last word find gives npos, the largest value there is, and min brings it down to the
    // length. In "detect bom codepage" the words are 0 to 6, 7 to 10 and 11 to 19, each end being
    // one past the word.
    const std::size_t end = std::min(names.find(' ', at), names.size());
    // Whole words are compared, so "utf8" does not match "to-utf8" as a search for a substring
    // would. An empty piece, from a leading or doubled space, is passed over; otherwise an empty
    // command name would match it.
    if (end != at && names.substr(at, end - at) == command)
      return true;
    // Steps over the space. After the last word this is one more than the length, which ends the
    // loop.
    at = end + 1;
  }
  return false;
}

} // namespace

// Gives the rows for one command in table order, one for each option id. A name that no row lists
// still gets --help and --version. With "*" it gives those two alone, which the general help and
// the manual page use to describe them once.
std::vector<const OptionSpec*> OptionsOf(const std::string& command) {
  std::vector<const OptionSpec*> options;
  // By reference, because the address of the row is kept in the result; a copy would be gone after
  // each turn.
  for (const OptionSpec& option : OptionTable()) {
    if (!Names(option.commands, command))
      continue;
    // Looks among the rows already taken for one with the same id. For convert the row of its own
    // for --json is taken first, and the shared one further down is then dropped. A search through
    // the result is enough for a list this short, and it keeps the order, which a sorted set would
    // lose.
    bool given = false;
    for (const OptionSpec* earlier : options)
      given = given || earlier->id == option.id;
    if (!given)
      options.push_back(&option);
  }
  return options;
}

// Writes the flags as the help shows them: "-j, --jobs N" with a letter and a value, "--sample
// BYTES|all" without a letter, "-b, --brief" without a value. The dashes are added here, so the
// table holds bare names. The result is plain text: the terminal help measures its length to place
// the explanation, and the manual page escapes its dashes for roff.
std::string FlagsOf(const OptionSpec& option) {
  // The dash is made a std::string first, because adding a char to a string literal would move a
  // pointer instead of joining text. The comma belongs to the short form and goes with it.
  std::string flags = option.shortName != '\0' ? std::string("-") + option.shortName + ", " : "";
  flags += std::string("--") + option.longName;
  // A null pointer must not reach std::string, and without a value there is no trailing space to
  // count in the width of the column.
  if (option.valueName != nullptr)
    flags += std::string(" ") + option.valueName;
  return flags;
}

} // namespace charset_recode
