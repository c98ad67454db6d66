#include "plan/TemporaryFiles.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <utility>

namespace charset_recode {

namespace {

// The signals are taken by a thread that waits for them, not by a handler:
// it may lock, and so wait for a file that is being named, instead of
// racing the threads that make them.
std::shared_mutex naming;
std::atomic<bool> signalArrived{false};
// The signals' thread runs: from then on every thread keeps them blocked.
std::atomic<bool> signalsTaken{false};
// A job on one thread: until a temporary file has a name, a naming window
// holds the signals back itself, which costs no thread.
std::atomic<bool> windowsHoldSignals{false};
std::mutex registering;
std::multiset<std::string> registered;

[[noreturn]] void EndBySignals(sigset_t signals) {
  int signal = 0;
  while (::sigwait(&signals, &signal) != 0) {
  }
  signalArrived.store(true);
  const std::unique_lock<std::shared_mutex> noNaming(naming);
  {
    const std::lock_guard<std::mutex> lock(registering);
    for (const std::string& path : registered)
      ::unlink(path.c_str());
  }
  // Ended by the signal itself, as the caller's shell expects.
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}


void TakeSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  // A signal ignored from the start (a background job's SIGINT, nohup's
  // SIGHUP) stays ignored, as the caller asked.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      sigaddset(&signals, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(EndBySignals, signals).detach();
  signalsTaken.store(true);
}

sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&signals, signal);
  return signals;
}

} // namespace

void RemoveTemporaryFilesOnSignals() {
  // Once a process: each batch of a walk asks.
  static std::once_flag once;
  std::call_once(once, TakeSignals);
}

void RemoveTemporaryFilesOnSignalsOnOneThread() { windowsHoldSignals.store(true); }

// Once a signal has come no window takes the lock any more, so that the
// signal's thread gets it as soon as the open ones close.
NamingWindow::NamingWindow() : locked_(!signalArrived.load()) {
  if (windowsHoldSignals.load() && !signalsTaken.load()) {
    const sigset_t signals = EndingSignals();
    held_ = ::pthread_sigmask(SIG_BLOCK, &signals, &before_) == 0;
  }
  if (locked_)
    naming.lock_shared();
}
NamingWindow::~NamingWindow() {
  if (locked_)
    naming.unlock_shared();
  // A signal that came meanwhile ends the process now, the step done whole;
  // unless the signals' thread started in the window, which takes it.
  if (held_ && !signalsTaken.load())
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}
bool NamingWindow::SignalArrived() const noexcept { return !locked_ || signalArrived.load(); }

void FailWritesPastTheSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

void AwaitTheEndOnASignal() {
  if (!signalArrived.load())
    return;
  // The signal's thread ends the process by the signal once the files it
  // removes are gone; it is not to exit on its own first.
  for (;;)
    ::pause();
}

TemporaryFileGuard::TemporaryFileGuard(std::string path) : path_(std::move(path)) {
  if (path_.empty())
    return;
  // A named file outlives the window that made it: only the signals' thread
  // can remove it whenever a signal comes.
  RemoveTemporaryFilesOnSignals();
  const std::lock_guard<std::mutex> lock(registering);
  registered.insert(path_);
}

TemporaryFileGuard::~TemporaryFileGuard() {
  if (path_.empty())
    return;
  const std::lock_guard<std::mutex> lock(registering);
  registered.erase(registered.find(path_));
}

} // namespace charset_recode
