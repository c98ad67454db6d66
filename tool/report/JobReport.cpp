#include "report/JobReport.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace charset_recode {

namespace {

// A job that ends within this shows no progress at all.
constexpr std::chrono::milliseconds kQuietStart(1500);
constexpr std::chrono::milliseconds kProgressEvery(250);

// Below 1 MiB in whole KiB, rounded down, so 1023 bytes show as 0 KiB; from there on with one
// decimal, 1572864 bytes as 1.5 MiB.
std::string Size(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%llu KiB", static_cast<unsigned long long>(bytes / 1024));
  else
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
  return text;
}

} // namespace

JobReport::JobReport(Asked asked, std::size_t operands) : asked_(asked), outcomes_(operands) {
  if (operands > 1 && ::isatty(STDERR_FILENO) == 1)
    progress_ = std::thread([this] { ShowProgress(); });
}

JobReport::~JobReport() { StopProgress(); }

// The flag is set under the mutex so that the progress thread cannot miss it between its test and
// its wait. The lock is released before the join, because that thread needs it to wake and end. A
// second call finds nothing to join.
void JobReport::StopProgress() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (progress_.joinable())
    progress_.join();
}

void JobReport::Done(std::size_t index, Outcome outcome) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  bytesDone_ += outcome.bytes;
  // Only a failed outcome makes the exit status 1; skipped and interrupted ones do not.
  failed_ = failed_ || outcome.kind == Outcome::Failed;
  outcomes_[index] = std::move(outcome);
  PrintReady();
}

// Call with the mutex held. Printing stops at the first gap: if outcome 1 arrives before outcome 0
// it is kept, and the arrival of 0 prints both.
void JobReport::PrintReady() {
  if (printed_ < outcomes_.size() && outcomes_[printed_])
    HideProgress();
  while (printed_ < outcomes_.size() && outcomes_[printed_])
    Print(*outcomes_[printed_++]);
}

void JobReport::Print(const Outcome& outcome) {
  if (asked_.json && !outcome.json.empty())
    std::cout << outcome.json << '\n';
  else if (asked_.dryRun && !outcome.line.empty())
    std::cout << outcome.line << '\n';
  // The lines and the messages each in their order, the one stream's
  // before the other's.
  std::cout.flush();
  if (asked_.verbose && !asked_.dryRun && !outcome.line.empty())
    std::cerr << outcome.line << '\n';
  std::cerr << outcome.message;
}

void JobReport::ShowProgress() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  if (wake_.wait_until(lock, start + kQuietStart, [this] { return stopping_; }))
    return;
  while (!stopping_) {
    // The erase to the end of the line clears what a longer earlier line left behind.
    std::cerr << "\r" << done_ << " of " << outcomes_.size() << " files, " << Size(bytesDone_) << "\033[K"
              << std::flush;
    progressShown_ = true;
    wake_.wait_for(lock, kProgressEvery, [this] { return stopping_; });
  }
  HideProgress();
}

void JobReport::HideProgress() {
  if (!progressShown_)
    return;
  std::cerr << "\r\033[K" << std::flush;
  progressShown_ = false;
}

int JobReport::Finish() {
  StopProgress();
  const std::lock_guard<std::mutex> lock(mutex_);
  PrintReady();
  // Of the files, each once: another name of one is not another file.
  std::size_t files = 0;
  for (const auto& outcome : outcomes_)
    files += outcome && outcome->skippedFor != "duplicate" ? 1 : 0;
  if (files > 1) {
    std::size_t converted = 0, utf8 = 0, refused = 0, failed = 0, skipped = 0;
    std::map<std::string, std::size_t> skippedFor;
    for (const auto& outcome : outcomes_) {
      if (!outcome || outcome->skippedFor == "duplicate")
        continue;
      switch (outcome->kind) {
      case Outcome::Converted:
        ++converted;
        break;
      case Outcome::AlreadyUtf8:
        ++utf8;
        break;
      case Outcome::Skipped:
        ++skipped;
        ++skippedFor[outcome->skippedFor];
        break;
      case Outcome::Failed:
        ++(outcome->refused ? refused : failed);
        break;
      case Outcome::Interrupted:
        break;
      }
    }
    std::string summary;
    const auto add = [&summary](std::size_t count, const std::string& what) {
      if (count != 0)
        summary += (summary.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(converted, asked_.dryRun ? "would convert" : "converted");
    add(utf8, "already UTF-8");
    std::string kinds;
    for (const auto& [word, count] : skippedFor)
      kinds += (kinds.empty() ? "" : ", ") +
               (skippedFor.size() == 1 ? word : std::to_string(count) + " " + word + (count == 1 || word == "binary" ? "" : "s"));
    add(skipped, "skipped (" + kinds + ")");
    add(refused, "refused");
    add(failed, "failed");
    if (!summary.empty())
      std::cerr << "charset-recode: " << summary << (asked_.dryRun ? "; a dry run, nothing written" : "") << '\n';
  }
  return failed_ ? 1 : 0;
}

} // namespace charset_recode
