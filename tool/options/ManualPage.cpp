/*
 * Composes the whole manual page as one roff string, from top to bottom in the order the sections
 * appear. The commands and options come from the tables that also feed the terminal help, while
 * the examples and the general prose are written here. Table text is plain and passes through the
 * escaping helper on its way in; the prose written straight into the page already holds roff
 * requests and font changes and must not, or they would show as text.
 */
#include "options/ManualPage.h"

#include "options/HelpText.h"
#include "options/OptionTable.h"

namespace charset_recode {

namespace {

// Text for roff: a backslash as \e, a dash as \-, and a line that begins
// with . or ' kept from being read as a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Each character is escaped once, in a single pass, so the backslash added for a dash is not
    // itself escaped again: "to-utf8" becomes "to\-utf8". A bare dash may be set as a typographic
    // hyphen, which would spoil options copied from the page.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    // \& prints nothing and has no width, but it takes the first place on the new line, so a dot
    // or quote that follows is plain text. It is put after every newline, whatever comes next.
    if (c == '\n')
      out += "\\&";
  }
  // The start of the text has no newline before it, so it is looked at separately. The empty check
  // must come first, as it guards the reading of out[0].
  return (out.empty() || (out[0] != '.' && out[0] != '\'')) ? out : "\\&" + out;
}

// The trailing newline ends the request; what the caller adds next starts on a line of its own.
std::string Section(const char* name) { return std::string(".SH ") + name + "\n"; }

// The options of `command`; for a command, without --help and --version,
// which the tool's own options tell of once.
std::string Options(const std::string& command) {
  std::string text;
  for (const OptionSpec* option : OptionsOf(command))
    if (command == "*" || std::string(option->commands) != "*")
      text += ".TP\n.B " + Roff(FlagsOf(*option)) + "\n" + Roff(option->help) + "\n";
  return text;
}

// Command lines worth showing, each with what it does.
struct Example {
  const char* command;
  const char* note;
};

// Written as a shell user would type them; the escaping is done where the page takes them in.
const Example kExamples[] = {
    {"charset-recode detect *.txt", "Name the encoding of each text file in the folder."},
    {"charset-recode detect -r docs", "Name the encoding of every file under docs, in name order."},
    {"charset-recode to-utf8 letter-ru.windows-1251.txt letter.txt",
     "Write letter.txt as UTF-8, without a byte-order mark."},
    {"curl -s https://example.com/export.csv | charset-recode to-utf8 --mark > export.csv",
     "Read standard input, whatever its encoding, and write it as UTF-8 behind a byte-order mark, for "
     "programs that look for one."},
    {"charset-recode to-utf8 --in-place -r docs",
     "Convert every text file under docs in its place; the UTF-8 ones are left as they are."},
    {"charset-recode to-utf8 --in-place -r --no-mark docs",
     "The same, and take the byte-order mark off the UTF-8 files that have one."},
    {"charset-recode to-utf8 --in-place -r -n --from WINDOWS-1252 docs",
     "Say what converting the files under docs that are not UTF-8 from WINDOWS-1252 would do, with the run's "
     "messages, summary and exit status; write nothing. Binary files are skipped."},
    {"charset-recode convert --to WINDOWS-1251 letter.txt letter-ru.windows-1251.txt",
     "Write letter.txt in WINDOWS-1251 for a program that reads nothing else; a character WINDOWS-1251 has no "
     "form for is named, with its line and byte, and nothing is written."},
    {"charset-recode convert --to ISO-8859-1 --unrepresentable replace --in-place -r docs",
     "Write every text file under docs in ISO-8859-1, each character it lacks as iconv's //TRANSLIT gives it; "
     "the summary counts them."},
    {"charset-recode list | cut -f1,2", "Show the charsets a decision weighs, each with its script."},
    {"charset-recode list --all --json", "List every charset iconv converts here, with its aliases, in JSON."},
    {"LANGUAGE=ru_RU charset-recode fallback", "Show the encoding detection falls back to for a Russian speaker."},
};

} // namespace

std::string ManualPage(const std::string& version) {
  // The date argument is left empty, so the same version and tables give the same page. The line
  // under NAME keeps the form "name \- description", which the tools that index manual pages look
  // for.
  std::string page = ".TH CHARSET-RECODE 1 \"\" \"charset-recode " + version + "\" \"User Commands\"\n" +
                     Section("NAME") +
                     "charset-recode \\- tell the encoding of text files and write them as UTF-8 or any charset\n" +
                     Section("SYNOPSIS");
  // Each form gets a bold command, its arguments in the normal font and a .br, without which roff
  // would run the forms together in one paragraph. An empty form adds no line at all, since a
  // blank line in roff makes vertical space.
  for (const CommandHelp& command : CommandHelps())
    for (const char* usage : command.usages)
      page += ".B " + Roff("charset-recode " + std::string(command.name)) + "\n" + (*usage != '\0' ? Roff(usage) + "\n" : "") + ".br\n";
  // Everything in this prose is escaped by hand: a new option or dash here needs its own \-.
  page += ".B charset\\-recode\n\\-\\-help | \\-\\-version\n" + Section("DESCRIPTION") +
          "Tells the encoding of text files, from their byte-order mark or their first bytes, and writes them as "
          "UTF-8 or in any charset iconv writes, one file to another or whole folders in place. When the content "
          "says nothing, detection falls back to the legacy code page of the user's language.\n"
          ".PP\nOptions may come in any order, before or after the files; short ones may be grouped "
          "(\\fB\\-bj4\\fR), long ones abbreviated while they stay unambiguous (\\fB\\-\\-sam 200\\fR), and a value "
          "given as \\fB\\-\\-opt=value\\fR. \\fB\\-\\-\\fR ends the options; a FILE of \\fB\\-\\fR is standard "
          "input.\n" +
          Section("OPTIONS") + Options("*");
  for (const CommandHelp& command : CommandHelps()) {
    page += ".SS " + Roff(command.name) + "\n" + Roff(command.summary) + "\n";
    // Skipped when empty, as for help, so that no paragraph request is followed by a blank line.
    if (*command.description != '\0')
      page += ".PP\n" + Roff(command.description) + "\n";
    page += Options(command.name);
  }
  // .BR alternates bold and roman between its arguments, which is why the commas are quoted
  // arguments of their own.
  page += Section("ENVIRONMENT") +
          ".TP\n.B LANGUAGE\nA colon-separated list of languages; the first is the user's preferred language, "
          "whose legacy code page \\fBdetect \\-\\-sample 100\\fR answers when the content of a file says "
          "nothing and \\fBfallback\\fR prints.\n"
          ".TP\n.BR LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
          "Where LANGUAGE is unset or empty, the first of these that is not empty names the language, as in "
          "ru_RU.UTF-8. Without any, or with C or POSIX, there is no fallback: \\fBdetect \\-\\-sample 100\\fR "
          "answers \"unknown\" for an empty file and \\fBfallback\\fR prints \"unknown\". The conversion of "
          "\\fBto\\-utf8\\fR never depends on them.\n" +
          Section("EXIT STATUS") + Roff(kExitStatus) + "\n" + Section("EXAMPLES");
  // .nf keeps the command on its line as written until .fi turns filling on again. The note is
  // indented by .RS, and each needs its .RE, or the later examples would move further and further
  // to the right.
  for (const Example& example : kExamples)
    page += ".PP\n.nf\n" + Roff(example.command) + "\n.fi\n.RS\n" + Roff(example.note) + "\n.RE\n";
  page += Section("SEE ALSO") + ".BR iconv (1),\n.BR uchardet (1),\n.BR file (1),\n.BR locale (7)\n" +
          ".PP\n" + Roff("The library the tool is made of decides and converts for programs too: from C++ through "
                          "CharsetRecode/CharsetEncoding.h, from C through CharsetRecode/charsetrecode.h, both in the "
                          "libcharsetrecode-dev package and found by pkg-config charsetrecode.") + "\n";
  return page;
}

} // namespace charset_recode
