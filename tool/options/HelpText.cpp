/*
 * Builds the plain-text help from two tables: the one here, with an entry for each command, and
 * the option table, asked by command name. Finding a command, listing the names, the general help
 * and the help of one command all read the same entries, so their order here is the order a user
 * sees. The two help builders lay text out through shared helpers that break lines at a fixed
 * width and put flags and explanations in two columns. Nothing is printed here: each builder
 * returns a string that ends with a newline. The name in an entry must match the word the option
 * table uses for that command, or its options drop out of its help.
 */
#include "options/HelpText.h"

#include <cstddef>
#include <sstream>
#include <string>

#include "options/OptionTable.h"

namespace charset_recode {

// A const pointer at namespace scope is local to its source file by default; the extern
// declaration in the included header is what lets the manual page link to this one. The text
// begins in mid-sentence because the general help puts "Exit status: " before it, while the manual
// page sets it under a heading of its own.
const char* const kExitStatus = "0 when all went well (files skipped as binary data, links or devices included), 1 "
                                "when anything failed (a file, or writing the answers), 2 for a wrong command line.";

// The table is built on the first call and lives until the program ends, so references and
// pointers to its entries can be kept. Its texts are plain, without roff escapes, since the
// terminal help shows them as they stand and the manual page escapes them itself. Line breaks are
// not needed in them either: the wrapping below makes its own.
const std::vector<CommandHelp>& CommandHelps() {
  static const std::vector<CommandHelp> commands = {
      {"detect",
       "Name the encoding of each file.",
       {"[OPTION]... [FILE]..."},
       "The answer is an iconv charset name: the decision to-utf8 acts on, from a byte-order mark or from the "
       "content of the file's first 64 KiB (--sample says how much); ASCII for an empty file; \"unknown\" when the "
       "content reads as more than one text, or as none. --sample 100 gives the library's own 100-byte answer "
       "instead, which falls back to the legacy code page of your language (see fallback). A FILE of - is "
       "standard input, which is also read when no FILE is given and it is not a terminal; with -r and no FILE, "
       "the files under the current folder.",
       "charset-recode detect -b letter-ru.koi8-r.txt",
       "prints KOI8-R"},
      {"bom",
       "Name the Unicode form whose byte-order mark begins each file.",
       {"[-b] [-0] [FILE]..."},
       "The answer is UTF-8, UTF-16LE, UTF-16BE, UTF-32LE or UTF-32BE, or \"none\". A FILE of - is standard "
       "input, which is also read when no FILE is given and it is not a terminal.",
       "charset-recode bom letter-ru.utf-16le-with-mark.txt",
       "prints letter-ru.utf-16le-with-mark.txt: UTF-16LE"},
      {"to-utf8",
       "Write a text file as UTF-8.",
       {"[OPTION]... [IN [OUT]]", "--in-place [OPTION]... FILE..."},
       "Without --from, a byte-order mark at the head of IN names its encoding; without one, the encoding is "
       "judged from the content of its first 64 KiB, and a file that cannot be told is left alone, with the reason. "
       "--from names the encoding of the files that need converting: a file with a byte-order mark is read as "
       "what the mark says, UTF-8 staying as it is (--reread-utf8 reads it as CHARSET too), and binary data is "
       "no text (skipped with --in-place, and no failure). A file that CHARSET reads as no language while "
       "another charset reads it confidently is refused with both named (--force converts it as named). Where "
       "the text's head names its encoding (an XML declaration, "
       "an HTML meta tag, CSS @charset, an Emacs, vim or Python coding cookie), the UTF-8 names UTF-8, unless "
       "--keep-declarations. No byte-order mark is written unless --mark asks for one. OUT is written whole "
       "before it takes the place of the old one: after a failure or an interruption it is as it was. An OUT "
       "that exists keeps its owner, group, mode, ACL and extended attributes, or is left as it was "
       "(--drop-attributes replaces it without them); one with other hard links is left as it was "
       "(--break-links replaces this name alone). IN of - is "
       "standard input, which is also read when no IN is given and it is not a terminal; OUT of - or none is "
       "standard output. A dry run does all the run does but write, with its messages and exit status. A job of "
       "several files ends with a summary on standard error, and shows its progress there on a terminal.",
       "charset-recode to-utf8 letter-ru.windows-1251.txt letter.txt",
       "writes letter.txt as UTF-8, whatever the encoding of letter-ru.windows-1251.txt"},
      {"convert",
       "Write a text file in another charset.",
       {"--to CHARSET [OPTION]... [IN [OUT]]", "--to CHARSET --in-place [OPTION]... FILE..."},
       "IN is read as to-utf8 reads it (its byte-order mark, its content, or --from, with the same checks), and "
       "written in the --to charset: to-utf8 is convert --to UTF-8. A character the --to charset has no form "
       "for is an error that names it, with its line and byte offset, and nothing is written: OUT is not "
       "created or stays as it was, and a file in place is left as it is; --unrepresentable replace or drop "
       "writes what iconv's //TRANSLIT gives for it, or leaves it out, and counts them. Declarations in the "
       "text's head are rewritten to name the --to charset, unless --keep-declarations. --to UTF-16 and --to "
       "UTF-32 write a byte-order mark, then little-endian, unless --no-mark (big-endian, no mark); UTF-16LE, "
       "UTF-16BE, UTF-32LE and UTF-32BE never have one. With --in-place, a file in the --to charset already is "
       "left as it is, and so is ASCII where the charset writes ASCII as it is. OUT, links, attributes, "
       "--dry-run, --json and the summary are as to-utf8's.",
       "charset-recode convert --to WINDOWS-1251 letter.txt letter-ru.windows-1251.txt",
       "writes letter-ru.windows-1251.txt in WINDOWS-1251, whatever the encoding of letter.txt"},
      {"list",
       "List the charsets a decision weighs, or all that iconv converts.",
       {"[--all] [--json]"},
       "One charset a line, its fields separated by tabs: its iconv name, the script of its text, the languages "
       "it was made for (by tag) and its aliases, the last two separated by commas. These are the answers detect "
       "can give, and every name or alias of them is read by --from. With --all, every charset iconv converts "
       "here, found in the C library's own list of its converters, with its aliases: any of them is a name "
       "--from takes.",
       "charset-recode list | grep Cyrillic | cut -f1",
       "prints WINDOWS-1251, KOI8-R and the other Cyrillic charsets, one a line"},
      {"codepage",
       "Give the default Windows code page of each language tag.",
       {"[-b] [-0] TAG..."},
       "0 means that the language has none, \"unknown\" that the tag is not in the table. A tag is first "
       "brought to the table's spelling: _ as -, the language lower case, a script title case, a region upper "
       "case (en_us is en-US).",
       "charset-recode codepage ru-RU zh-Hant",
       "prints ru-RU: 1251 and zh-Hant: 950"},
      {"fallback",
       "Give the encoding that detection falls back to for you.",
       {""},
       "It is the legacy code page of your first preferred language, taken from LANGUAGE, then LC_ALL, "
       "LC_MESSAGES and LANG: the encoding of the old files of people who speak it, even when your own locale "
       "is UTF-8.",
       "LANGUAGE=ru_RU charset-recode fallback",
       "prints CP1251"},
      {"help",
       "Show the help of the tool or of one command.",
       {"[COMMAND]"},
       "",
       "charset-recode help to-utf8",
       "shows how to convert a file"},
  };
  return commands;
}

// Compares whole names, case included, so neither "Detect" nor "det" finds "detect". The loop
// variable must stay a reference: the address returned is then that of the table's entry, not of a
// copy that ends with the loop.
const CommandHelp* FindCommandHelp(const std::string& name) {
  for (const CommandHelp& command : CommandHelps())
    if (name == command.name)
      return &command;
  return nullptr;
}

std::string CommandList() {
  std::string list;
  const auto& commands = CommandHelps();
  // The test for the first entry comes before the one for the last, so a table of one would give
  // its bare name. With eight entries, i = 1 to 6 put ", " before the name and i = 7 puts " and ",
  // which ends the list in "fallback and help".
  for (std::size_t i = 0; i < commands.size(); ++i)
    list += std::string(i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i].name;
  return list;
}

namespace {

constexpr std::size_t kWidth = 80;
// The column where explanations start, counted from 0, so flags and the gap after them share 24
// characters.
constexpr std::size_t kFlagsColumn = 24;

// `text` in lines of at most kWidth columns, each after `indent` spaces; the
// first line after `first` columns already taken.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t first) {
  // Reading word by word drops the spacing of the source text: runs of blanks and newlines alike
  // become one space or one line break. Empty text still gives a single newline.
  std::istringstream words(text);
  std::string out;
  std::size_t column = first;
  // False while nothing stands on the current line, so that neither a space nor a break is put
  // before its first word.
  bool lineStarted = false;
  for (std::string word; words >> word;) {
    // The 1 is the space before the word. At column 74 a word of 5 makes 80 and stays, one of 6
    // makes 81 and moves to the next line. The first word of a line is not tested, so a word wider
    // than the room left runs past the width instead of being split or causing empty lines. Bytes
    // are counted as columns, which fits ASCII text.
    if (lineStarted && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStarted = false;
    }
    if (lineStarted) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineStarted = true;
  }
  return out + "\n";
}

std::string OptionLines(const std::vector<const OptionSpec*>& options) {
  std::string text;
  for (const OptionSpec* option : options) {
    const std::string flags = "  " + FlagsOf(*option);
    // The 2 keeps at least two spaces between the columns. "  -b, --brief" is 13 characters and
    // gets 11 spaces; "  --cross-file-systems" is 22 and just fits with 2; "  --unrepresentable
    // fail|replace|drop" is 37, so its explanation starts on the next line. In both cases the text
    // begins at column 24, which is why both calls pass the same numbers.
    if (flags.size() + 2 <= kFlagsColumn)
      text += flags + std::string(kFlagsColumn - flags.size(), ' ') + Wrapped(option->help, kFlagsColumn, kFlagsColumn);
    else
      text += flags + "\n" + std::string(kFlagsColumn, ' ') + Wrapped(option->help, kFlagsColumn, kFlagsColumn);
  }
  return text;
}

} // namespace

std::string GeneralHelp() {
  std::string text = "Usage: charset-recode COMMAND [OPTION]... [ARGUMENT]...\n\n"
                     "Tells the encoding of text files and writes them as UTF-8 or any charset.\n\nCommands:\n";
  // Names are padded to 10 columns: "codepage" gets 2 spaces, "bom" 7. The subtraction is
  // unsigned, so a command name must not be longer than 10 characters; one of 10 would touch its
  // summary. Summaries are not wrapped and need to be short enough for one line.
  for (const CommandHelp& command : CommandHelps())
    text += "  " + std::string(command.name) + std::string(10 - std::string(command.name).size(), ' ') +
            command.summary + "\n";
  // Asking for "*" gives just the options marked as common to all commands, --help and --version.
  text += "\nOptions:\n" + OptionLines(OptionsOf("*")) + "\n" +
          Wrapped("Type 'charset-recode help COMMAND' for one command. Exit status: " + std::string(kExitStatus), 0, 0);
  return text;
}

std::string HelpOf(const CommandHelp& command) {
  std::string text;
  for (std::size_t i = 0; i < command.usages.size(); ++i) {
    const std::string usage = command.usages[i];
    // Both prefixes are 7 characters wide, so the forms of usage line up under each other. An
    // empty form, as fallback has, adds nothing after the command's name, not even a space.
    text += std::string(i == 0 ? "Usage: " : "  or:  ") + "charset-recode " + command.name +
            (usage.empty() ? "" : " " + usage) + "\n";
  }
  text += "\n" + Wrapped(command.summary, 0, 0);
  // Wrapping an empty description, as help has, would leave a stray blank line.
  if (*command.description != '\0')
    text += Wrapped(command.description, 0, 0);
  text += "\nOptions:\n" + OptionLines(OptionsOf(command.name));
  // The example goes in unwrapped, so that it can be copied as one line. The note is wrapped as if
  // two columns were taken, and the two spaces that take them are put in front afterwards; without
  // the 2 as the starting column its first line could be two too wide.
  text += "\nExample: " + std::string(command.example) + "\n" + Wrapped(command.exampleNote, 2, 2).insert(0, "  ");
  return text;
}

} // namespace charset_recode
