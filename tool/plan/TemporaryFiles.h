#pragma once

#include <signal.h>

#include <string>

namespace charset_recode {

// Makes SIGINT, SIGTERM and SIGHUP (those not ignored from the start) end
// the process from a thread of their own, once no file is being named and
// after removing the files registered below. After any failure the files
// the tool was to replace are as they were, and nothing of it is left.
// Call it before any other thread starts: they all inherit the signals
// blocked.
void RemoveTemporaryFilesOnSignals();

// The same for a job whose files are all made on the calling thread, with
// no other thread started: each naming window blocks the signals while it
// lasts, so that one that comes waits for the step to end, and the
// signals' thread starts only once a temporary file has a name (where the
// file system makes no nameless files).
void RemoveTemporaryFilesOnSignalsOnOneThread();

// Makes a write past a file-size limit fail with EFBIG, which the tool
// reports, instead of ending the process.
void FailWritesPastTheSizeLimit();

// Returns at once unless a signal has come; then waits for it to end the
// process, so that the exit status says it did.
void AwaitTheEndOnASignal();

// While it lives, a signal waits to end the process: for the steps that
// make a new file or give it a name, which must happen whole or not at all.
// Made on the thread that runs the step.
// Once a signal has come, SignalArrived() says so, and nothing new is to be
// made.
class NamingWindow {
public:
  NamingWindow();
  ~NamingWindow();
  NamingWindow(const NamingWindow&) = delete;
  NamingWindow& operator=(const NamingWindow&) = delete;

  bool SignalArrived() const noexcept;

private:
  bool locked_;
  bool held_ = false; // the signals blocked here, and the mask before
  sigset_t before_{};
};

// While it lives, the file at `path` is removed if a signal ends the
// process; an empty path registers nothing (a nameless file leaves nothing
// to remove). Register it in the NamingWindow that made the file.
class TemporaryFileGuard {
public:
  explicit TemporaryFileGuard(std::string path);
  ~TemporaryFileGuard();
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

private:
  std::string path_;
};

} // namespace charset_recode
