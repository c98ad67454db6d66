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
}

} // namespace

void RemoveTemporaryFilesOnSignals() {
  // Once a process: each batch of a walk asks.
  static std::once_flag once;
  std::call_once(once, TakeSignals);
}

// Once a signal has come no window takes the lock any more, so that the
// signal's thread gets it as soon as the open ones close.
NamingWindow::NamingWindow() : locked_(!signalArrived.load()) {
  if (locked_)
    naming.lock_shared();
}
NamingWindow::~NamingWindow() {
  if (locked_)
    naming.unlock_shared();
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
