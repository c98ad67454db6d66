// charset-recode: the library's operations on the command line.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <CharsetRecode/CharsetEncoding.h>

#include "options/CommandLine.h"
#include "Commands.h"
#include "ListCommand.h"
#include "report/FailureText.h"
#include "walk/FolderWalk.h"
#include "options/HelpText.h"
#include "plan/Recode.h"
#include "report/StandardOutput.h"

namespace {

// The exit status for a command line that was refused, apart from the 1 that RunChecked gives for
// other exceptions.
constexpr int kUsageError = 2;

// The parser has already refused names that have no help entry, so nothing here reports an unknown
// command: a name that matches no branch runs Fallback. A new command therefore needs its own
// branch as well as its help entry.
int RunCommand(const charset_recode::Invocation& invocation) {
  using namespace charset_recode;
  const std::string& command = invocation.command;
  if (command == "version") {
    std::cout << "charset-recode " << CHARSETRECODE_VERSION << '\n';
    if (invocation.verbose)
      std::cout << "kernel paths: " << Tarsel::Core::CharsetEncoding::KernelPaths() << '\n';
    return 0;
  }
  if (command == "help") {
    const CommandHelp* topic = FindCommandHelp(invocation.helpTopic);
    std::cout << (topic != nullptr ? HelpOf(*topic) : GeneralHelp());
    return 0;
  }
  if (command == "detect")
    return Detect(invocation);
  if (command == "bom")
    return CheckMarks(invocation);
  if (command == "to-utf8" || command == "convert")
    return ToUtf8(invocation);
  if (command == "list")
    return ListCharsets(invocation);
  if (command == "codepage")
    return CodePages(invocation);
  return Fallback();
}

// With -r the command works on the files under each folder operand, found
// before it starts.
int Run(charset_recode::Invocation invocation) {
  if (!invocation.recursive)
    return RunCommand(invocation);
  charset_recode::WalkedFiles walked = charset_recode::FilesUnder(invocation.operands, invocation.crossFileSystems, invocation.breakLinks);
  invocation.operands = std::move(walked.files);
  // An empty list here means the walk found no files, which counts as success, so the command is
  // not run with no operands at all.
  const int status = invocation.operands.empty() ? 0 : RunCommand(invocation);
  // A failed walk raises 0 to 1 but does not hide a higher status from the command: 0 becomes 1,
  // and 2 stays 2.
  return std::max(status, walked.failed ? 1 : 0);
}

int RunChecked(int argc, char** argv) {
  try {
    return Run(charset_recode::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
  } catch (const charset_recode::UsageError& usage) {
    std::cerr << "charset-recode: " << usage.what() << '\n';
    return kUsageError;
  } catch (const std::exception& failure) {
    std::cerr << "charset-recode: " << charset_recode::FailureText(failure) << '\n';
  } catch (...) {
    std::cerr << "charset-recode: unexpected failure\n";
  }
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  charset_recode::CheckedStandardOutput output;
  int status = RunChecked(argc, argv);
  // Closed after the command has returned, so that a write error found this late still turns a
  // status of 0 into 1; a usage error's 2 is kept.
  if (const auto failure = output.Close()) {
    std::cerr << "charset-recode: write error: " << *failure << '\n';
    status = std::max(status, 1);
  }
  return status;
}
