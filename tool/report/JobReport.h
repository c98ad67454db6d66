#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "report/Outcome.h"

namespace charset_recode {

// What to-utf8 tells of a job, as the outcomes come in from its threads:
// each operand's line (-v, or the dry run's), message and --json record
// once its outcome is known, in the order the operands were named; on a
// terminal, while a job runs longer than a moment, a line of progress on
// standard error, gone when the job ends; and after a job of several
// files, a summary there.
class JobReport {
public:
  // What the command line asked of the report.
  struct Asked {
    bool json = false;    // --json: the records on standard output
    bool dryRun = false;  // the lines on standard output, the summary as of a dry run
    bool verbose = false; // the lines on standard error
  };

  JobReport(Asked asked, std::size_t operands);
  ~JobReport();
  JobReport(const JobReport&) = delete;
  JobReport& operator=(const JobReport&) = delete;

  // From any thread, once for each index.
  void Done(std::size_t index, Outcome outcome);

  // Once all are done: the summary, and the job's exit status.
  int Finish();

private:
  void PrintReady();
  void Print(const Outcome& outcome);
  void ShowProgress();
  void HideProgress();
  void StopProgress();

  const Asked asked_;
  std::vector<std::optional<Outcome>> outcomes_;
  std::size_t printed_ = 0; // outcomes before this are printed
  std::size_t done_ = 0;
  std::uint64_t bytesDone_ = 0;
  bool failed_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool progressShown_ = false;
  std::thread progress_; // on a terminal only
};

} // namespace charset_recode
