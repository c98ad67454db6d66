/*
 * Builds the text of a bash script that completes commands, options and option values. WordsOf
 * turns the option table's entries for one command into a word list and a case pattern, and
 * BashCompletion pastes these between fixed pieces of shell code, one case branch for each
 * command. The pasted words stand inside single quotes in the script, so names in the tables must
 * hold no single quote and no space.
 */
#include "options/BashCompletion.h"

#include "options/HelpText.h"
#include "options/OptionTable.h"

namespace charset_recode {

namespace {

// The words of a command's options, and those of them that take a value.
struct OptionWords {
  std::string all;
  std::string valued; // "-j|--jobs|--sample", a case pattern
};

// Builds both strings in one pass over the options. With short name j and long name jobs, an
// option that takes a value adds "-j --jobs" to the word list and "-j|--jobs" to the pattern.
OptionWords WordsOf(const std::string& command) {
  OptionWords words;
  for (const OptionSpec* option : OptionsOf(command)) {
    std::string forms = std::string("--") + option->longName;
    if (option->shortName != '\0')
      forms = std::string("-") + option->shortName + " " + forms;
    words.all += (words.all.empty() ? "" : " ") + forms;
    if (option->valueName != nullptr) {
      std::string pattern = std::string("--") + option->longName;
      if (option->shortName != '\0')
        pattern = std::string("-") + option->shortName + "|" + pattern;
      words.valued += (words.valued.empty() ? "" : "|") + pattern;
    }
  }
  return words;
}

} // namespace

std::string BashCompletion() {
  std::string commands;
  for (const CommandHelp& command : CommandHelps())
    commands += (commands.empty() ? "" : " ") + std::string(command.name);
  // The option names in _charset_recode_value are written out by hand, so renaming one in the
  // table means changing it here too. ${cur^^} puts the typed prefix in capitals before it is
  // matched against the charset names.
  std::string script =
      "# bash completion for charset-recode, made from its option table.\n"
      "# The value of an option: a charset for --from and --to, from the tool's own\n"
      "# list of what iconv converts; nothing to offer for a number.\n"
      "_charset_recode_value() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
      "  case $1 in\n"
      "    --from|--to|-t) COMPREPLY=($(compgen -W \"$(\"${COMP_WORDS[0]}\" list --all 2>/dev/null | tr '\\t,' '  ')\" -- \"${cur^^}\")) ;;\n"
      "    --sample) COMPREPLY=($(compgen -W 'all' -- \"$cur\")) ;;\n"
      "  esac\n"
      "}\n"
      "_charset_recode() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      -*) ;;\n"
      "      *) command=${COMP_WORDS[i]}; break ;;\n"
      "    esac\n"
      "  done\n"
      "  if [[ -z $command ]]; then\n"
      "    if [[ $cur == -* ]]; then\n"
      "      COMPREPLY=($(compgen -W '" + WordsOf("*").all + "' -- \"$cur\"))\n"
      "    else\n"
      "      COMPREPLY=($(compgen -W '" + commands + "' -- \"$cur\"))\n"
      "    fi\n"
      "    return\n"
      "  fi\n"
      "  local options\n"
      "  case $command in\n";
  for (const CommandHelp& command : CommandHelps()) {
    const OptionWords words = WordsOf(command.name);
    script += "    " + std::string(command.name) + ")\n";
    // Without this test a command whose options take no values would get a case with an empty
    // pattern, which bash rejects as a syntax error, and the script would not load.
    if (!words.valued.empty())
      script += "      case $prev in " + words.valued + ") _charset_recode_value \"$prev\"; return ;; esac\n";
    script += "      options='" + words.all + "' ;;\n";
  }
  script +=
      "    *) return ;;\n"
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "  elif [[ $command == help ]]; then\n"
      "    COMPREPLY=($(compgen -W '" + commands + "' -- \"$cur\"))\n"
      "  elif [[ $command != codepage && $command != fallback && $command != list ]]; then\n"
      "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "    compopt -o filenames 2>/dev/null\n"
      "  fi\n"
      "}\n"
      "complete -F _charset_recode charset-recode\n";
  return script;
}

} // namespace charset_recode
