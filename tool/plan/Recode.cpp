#include "plan/Recode.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "plan/CarryOut.h"
#include "report/FailureText.h"
#include "plan/InPlaceFiles.h"
#include "report/JobReport.h"
#include "report/Messages.h"
#include "walk/FoldersInTurn.h"
#include "walk/ParallelFor.h"
#include "plan/Plan.h"
#include "plan/Sinks.h"
#include "plan/TemporaryFiles.h"

namespace charset_recode {

namespace {

JobReport::Asked ReportAsked(const Invocation& invocation) {
  return {invocation.json, invocation.dryRun, invocation.verbose, invocation.to};
}

// IN to OUT: the one plan, into OUT or, for the dry run, into nothing.
int ConvertOne(const Invocation& invocation) {
  const std::string& in = invocation.operands[0].name;
  const std::string out = invocation.operands.size() > 1 ? invocation.operands[1].name : "-";
  std::unique_ptr<Sink> sink;
  try {
    sink = OutSink(invocation, out, invocation.dryRun);
  } catch (const std::exception& failure) {
    ReportFailure(out, failure);
    return 1;
  }
  // Into a descriptor or a device nothing is left to remove, and a signal
  // ends the tool as it ends any program: no thread waits for one. One file
  // is made on this thread alone.
  if (sink->MakesFiles())
    RemoveTemporaryFilesOnSignalsOnOneThread();
  JobReport report(ReportAsked(invocation), 1);
  Plan plan = MakePlan(invocation, {in, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  report.Done(0, CarryOut(invocation, plan, *sink));
  return report.Finish();
}

// The folder an operand's file is replaced in, as a key: the walk's own
// folder, or the folder its name says.
std::string FolderKey(const Operand& operand) {
  if (operand.walked)
    return "walked " + std::to_string(reinterpret_cast<std::uintptr_t>(operand.walked->folder.get()));
  const std::size_t slash = operand.name.find_last_of('/');
  return slash == std::string::npos ? std::string() : "named " + operand.name.substr(0, slash);
}

// --in-place: each file's plan into its replacement, on as many threads as
// asked, or into nothing for the dry run; the folders' files in turn, so
// that the threads replace files in as many folders at once as there are.
// What becomes of each is told in the operands' order all the same.
int ConvertInPlace(const Invocation& invocation) {
  const std::vector<Operand> files = OnceEach(invocation);
  const unsigned threads = invocation.jobs != 0 ? invocation.jobs : std::max(1u, std::thread::hardware_concurrency());
  // One thread takes them as given, and tells each as it is done.
  std::vector<std::string> folders;
  folders.reserve(files.size());
  for (const Operand& file : files)
    folders.push_back(threads > 1 ? FolderKey(file) : std::string());
  const std::vector<std::size_t> order = FoldersInTurn(folders);
  JobReport report(ReportAsked(invocation), files.size());
  ForEachInParallel(files.size(), threads, [&](std::size_t taken) {
    const std::size_t i = order[taken];
    if (files[i].skip) {
      report.Done(i, SkippedByTheWalk(files[i].name, *files[i].skip));
      return;
    }
    if (files[i].sameAs) {
      report.Done(i, SkippedAsTheSameFile(files[i].name, *files[i].sameAs));
      return;
    }
    Plan plan = MakePlan(invocation, files[i]);
    const std::unique_ptr<Sink> sink = ReplacementSink(invocation, invocation.dryRun);
    report.Done(i, CarryOut(invocation, plan, *sink));
  });
  return report.Finish();
}

} // namespace

int ToUtf8(const Invocation& invocation) {
  FailWritesPastTheSizeLimit();
  // iconv's transliteration is the locale's character type: in the C
  // locale it has little but "?" to replace with.
  if (invocation.unrepresentable == Tarsel::Core::Unrepresentable::Replace)
    std::setlocale(LC_CTYPE, "");
  if (invocation.inPlace)
    RemoveTemporaryFilesOnSignals();
  const int status = invocation.inPlace ? ConvertInPlace(invocation) : ConvertOne(invocation);
  AwaitTheEndOnASignal();
  return status;
}

} // namespace charset_recode
