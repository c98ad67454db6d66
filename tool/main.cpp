// charset-recode: the library's operations on the command line.

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "FailureText.h"

namespace {

constexpr int kUsageError = 2;

const char* const kDescription =
    "Tells the encoding of text files and turns UTF-16 files into UTF-8.\n\n"
    "Examples:\n"
    "  charset-recode detect notes.txt letters/*.txt   encoding from the first 100 bytes\n"
    "  charset-recode bom report.csv                   the byte-order mark, if any\n"
    "  charset-recode to-utf8 export.txt export-utf8.txt\n"
    "  charset-recode codepage ru-RU zh-Hant           default Windows code pages\n"
    "  charset-recode fallback                         the answer when the content says nothing";

int Run(int argc, char** argv) {
  CLI::App app(kDescription, "charset-recode");
  app.set_version_flag("--version", std::string("charset-recode ") + CHARSETRECODE_VERSION);
  app.require_subcommand(1);
  app.fallthrough(false);

  std::vector<std::string> detectFiles;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  CLI::App* detect = app.add_subcommand("detect", "Name each file's encoding from its first 100 bytes; "
                                                  "when they say nothing, the legacy code page of your language.\n"
                                                  "Example: charset-recode detect -j 4 notes.txt letters/*.txt");
  detect->add_option("-j,--jobs", threads, "Files examined at once (default: the machine's cores)")
      ->check(CLI::Range(1u, 1024u));
  detect->add_option("FILE", detectFiles, "Files to examine")->required();

  std::vector<std::string> bomFiles;
  CLI::App* bom = app.add_subcommand("bom", "Name the Unicode form whose byte-order mark begins each file.\n"
                                            "Example: charset-recode bom report.csv");
  bom->add_option("FILE", bomFiles, "Files to examine")->required();

  std::string input;
  std::string output;
  CLI::App* toUtf8 = app.add_subcommand("to-utf8", "Write a UTF-16 file (little-endian unless it begins with "
                                                   "FE FF) as UTF-8 with a byte-order mark.\n"
                                                   "Example: charset-recode to-utf8 export.txt export-utf8.txt");
  toUtf8->add_option("INPUT", input, "The UTF-16 file")->required();
  toUtf8->add_option("OUTPUT", output, "The UTF-8 file to write (created or replaced)")->required();

  std::vector<std::string> tags;
  CLI::App* codepage = app.add_subcommand("codepage", "Give the default Windows code page of each language tag "
                                                      "(0: the language has none).\n"
                                                      "Example: charset-recode codepage ru-RU zh-Hant");
  codepage->add_option("TAG", tags, "Language tags such as de, pt-BR, sr-Cyrl")->required();

  CLI::App* fallback = app.add_subcommand("fallback", "Give the encoding that detection falls back to for you: "
                                                      "the legacy code page of your first preferred language "
                                                      "(LANGUAGE, then LC_ALL, LC_MESSAGES, LANG).\n"
                                                      "Example: LANGUAGE=ru_RU charset-recode fallback");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kUsageError;
  }

  using namespace charset_recode;
  if (detect->parsed())
    return Detect(detectFiles, threads);
  if (bom->parsed())
    return CheckMarks(bomFiles);
  if (toUtf8->parsed())
    return ToUtf8(input, output);
  if (codepage->parsed())
    return CodePages(tags);
  if (fallback->parsed())
    return Fallback();
  return kUsageError;
}

} // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "charset-recode: " << charset_recode::FailureText(failure) << '\n';
  } catch (...) {
    std::cerr << "charset-recode: unexpected failure\n";
  }
  return 1;
}
