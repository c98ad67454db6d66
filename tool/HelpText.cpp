/*
 * Builds the terminal help and the manual page from one table of commands. The functions here look
 * an entry up or turn entries into text, so a change to an entry shows in the help and in the
 * manual alike. Nothing is printed: the texts are returned to the caller. Terminal text is laid
 * out with spaces to fixed columns, while the manual page is roff source, so table text passes
 * through Roff on its way there.
 */
#include "HelpText.h"

#include <cstddef>
#include <string>

namespace charset_recode {

namespace {

const OptionHelp kHelpOption{"-h, --help", "Show this help and stop."};

} // namespace

const std::vector<CommandHelp>& CommandHelps() {
  // Built on the first call and kept until the program ends, so references and pointers into it
  // stay valid. A missing usage or description must be an empty string, not a null pointer,
  // because the readers below dereference it.
  static const std::vector<CommandHelp> commands = {
      {"detect",
       "Name the encoding of each file.",
       "[-b] [-j N] [--sample BYTES|all] [FILE...]",
       "The answer is an iconv charset name, from uchardet's judgement of the file's first 100 bytes; when they "
       "say nothing (an empty file), the legacy code page of your language (see fallback); \"unknown\" when "
       "neither gives one. A FILE of - is standard input, which is also read when no FILE is given and it is not "
       "a terminal.",
       {{"-b, --brief", "Print the answers alone, one a line, without the file names."},
        {"-j, --jobs N", "Examine N files at once (default: the machine's cores)."},
        {"--sample BYTES|all",
         "Judge by the first BYTES bytes, or by the whole file (slower, more often right). The default is 100."},
        kHelpOption},
       "charset-recode detect -b notes.txt",
       "prints WINDOWS-1251 for a Russian text written on Windows"},
      {"bom",
       "Name the Unicode form whose byte-order mark begins each file.",
       "[-b] [FILE...]",
       "The answer is UTF-8, UTF-16LE, UTF-16BE, UTF-32LE or UTF-32BE, or \"none\". A FILE of - is standard "
       "input, which is also read when no FILE is given and it is not a terminal.",
       {{"-b, --brief", "Print the answers alone, one a line, without the file names."}, kHelpOption},
       "charset-recode bom report.csv",
       "prints report.csv: UTF-16LE for a file that begins with FF FE"},
      {"to-utf8",
       "Write a text file as UTF-8, with a byte-order mark.",
       "[--from CHARSET] [--no-mark] IN [OUT]\n"
       "       charset-recode to-utf8 --in-place [--from CHARSET] [--no-mark] [-j N] FILE...",
       "Without --from, a byte-order mark at the head of IN names its encoding; without one, the encoding is "
       "judged from its first 64 KiB. OUT is written whole before it takes the place of the old one: after a "
       "failure or an interruption it is as it was. IN of - is standard input; OUT of - or none is standard "
       "output.",
       {{"--from CHARSET", "Read IN as CHARSET: any name iconv knows, and every name this tool answers."},
        {"--no-mark", "Write the UTF-8 without its byte-order mark."},
        {"--in-place", "Convert each FILE in its place, keeping its permissions; a file that is UTF-8 already "
                       "is left as it is."},
        {"-j, --jobs N", "With --in-place, convert N files at once (default: the machine's cores)."},
        kHelpOption},
       "charset-recode to-utf8 export.txt export-utf8.txt",
       "writes export-utf8.txt as UTF-8 from export.txt, whatever its encoding"},
      {"codepage",
       "Give the default Windows code page of each language tag.",
       "[-b] TAG...",
       "0 means that the language has none, \"unknown\" that the tag is not in the table. A tag is first "
       "brought to the table's spelling: _ as -, the language lower case, a script title case, a region upper "
       "case (en_us is en-US).",
       {{"-b, --brief", "Print the answers alone, one a line, without the tags."}, kHelpOption},
       "charset-recode codepage ru-RU zh-Hant",
       "prints ru-RU: 1251 and zh-Hant: 950"},
      {"fallback",
       "Give the encoding that detection falls back to for you.",
       "",
       "It is the legacy code page of your first preferred language, taken from LANGUAGE, then LC_ALL, "
       "LC_MESSAGES and LANG: the encoding of the old files of people who speak it, even when your own locale "
       "is UTF-8.",
       {kHelpOption},
       "LANGUAGE=ru_RU charset-recode fallback",
       "prints CP1251"},
      {"help",
       "Show the help of the tool or of one command.",
       "[COMMAND]",
       "",
       {},
       "charset-recode help to-utf8",
       "shows how to convert a file"},
  };
  return commands;
}

// The match is exact, case included; an unknown name gives null, which the caller must check for.
const CommandHelp* FindCommandHelp(const std::string& name) {
  for (const CommandHelp& command : CommandHelps())
    if (name == command.name)
      return &command;
  return nullptr;
}

std::string CommandList() {
  std::string list;
  const auto& commands = CommandHelps();
  // The first name takes no separator, the last takes "and", the others a comma: detect, bom,
  // to-utf8, codepage, fallback and help.
  for (std::size_t i = 0; i < commands.size(); ++i)
    list += std::string(i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i].name;
  return list;
}

std::string GeneralHelp() {
  std::string text = "Usage: charset-recode COMMAND [OPTION...] [ARGUMENT...]\n\n"
                     "Tells the encoding of text files and writes them as UTF-8.\n\nCommands:\n";
  // Names are padded to 10 characters, so detect gets 4 spaces and fallback 2. A name longer than
  // 10 would wrap the unsigned subtraction and make the string constructor throw.
  for (const CommandHelp& command : CommandHelps())
    text += "  " + std::string(command.name) + std::string(10 - std::string(command.name).size(), ' ') +
            command.summary + "\n";
  text += "\nOptions:\n  -h, --help    Show this help and stop.\n  --version     Show the version and stop.\n\n"
          "Type 'charset-recode help COMMAND' for one command. Exit status: 0, 1 when anything failed, "
          "2 for a wrong command line.\n";
  return text;
}

std::string HelpOf(const CommandHelp& command) {
  // fallback has an empty usage, and the test keeps a trailing space off its line. The second
  // usage line of to-utf8 carries its own seven spaces, the width of "Usage: ".
  std::string text = "Usage: charset-recode " + std::string(command.name) +
                     (*command.usage != '\0' ? " " + std::string(command.usage) : "") + "\n\n" + command.summary +
                     "\n";
  if (*command.description != '\0')
    text += std::string(command.description) + "\n";
  if (!command.options.empty()) {
    text += "\nOptions:\n";
    for (const OptionHelp& option : command.options) {
      const std::string flags = option.flags;
      // Descriptions start after 24 characters: two spaces, then the flags padded to 22, so "-b,
      // --brief" (11) gets 11 more. Flags of 22 or more put the description on the next line at
      // the same indent, which also keeps the subtraction from wrapping.
      text += "  " + flags + (flags.size() < 22 ? std::string(22 - flags.size(), ' ') : "\n" + std::string(24, ' ')) +
              option.description + "\n";
    }
  }
  text += "\nExample: " + std::string(command.example) + "\n  " + command.exampleNote + "\n";
  return text;
}

namespace {

// Text for roff: a backslash doubled, a line that begins with . or ' kept
// from being read as a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // \e prints a backslash, and \- a minus sign that can be copied as part of an option, where a
    // plain hyphen may be set as a typographic one.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    // \& has no width but counts as the line's first character, so a . or ' after the newline is
    // ordinary text.
    if (c == '\n')
      out += "\\&";
  }
  return out;
}

} // namespace

std::string ManualPage(const std::string& version) {
  std::string page = ".TH CHARSET-RECODE 1 \"\" \"charset-recode " + version +
                     "\" \"User Commands\"\n"
                     ".SH NAME\ncharset-recode \\- tell the encoding of text files and write them as UTF-8\n"
                     ".SH SYNOPSIS\n";
  // Without .br, roff would fill the synopses into one paragraph.
  for (const CommandHelp& command : CommandHelps())
    page += ".B charset-recode " + Roff(command.name) + "\n" + Roff(command.usage) + "\n.br\n";
  page += ".SH DESCRIPTION\nTells the encoding of text files and writes them as UTF-8.\n.SH COMMANDS\n";
  for (const CommandHelp& command : CommandHelps()) {
    page += ".SS " + Roff(command.name) + "\n" + Roff(command.summary) + "\n";
    // An empty description would leave a blank line, which roff sets as vertical space.
    if (*command.description != '\0')
      page += Roff(command.description) + "\n";
    // .TP takes the next line, here the flags, as its tag and indents the description after it.
    for (const OptionHelp& option : command.options)
      page += ".TP\n.B " + Roff(option.flags) + "\n" + Roff(option.description) + "\n";
    // .PP ends the indent left by .TP. The full stop is added here, so the notes in the table
    // carry none.
    page += ".PP\nExample:\n.RS\n.B " + Roff(command.example) + "\n.RE\n" + Roff(command.exampleNote) + ".\n";
  }
  page += ".SH EXIT STATUS\n0 when all went well, 1 when anything failed, 2 for a wrong command line.\n";
  return page;
}

} // namespace charset_recode
