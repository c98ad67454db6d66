#include "TemporaryFiles.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace charset_recode {

namespace {

// Fixed storage, for a signal handler may neither allocate nor lock: one
// slot for each file being written at once (one a thread).
constexpr int kSlots = 1024;

struct Slot {
  std::atomic<bool> used{false};
  std::atomic<bool> registered{false};
  char path[PATH_MAX];
};

Slot slots[kSlots];

void RemoveAndDie(int signal) {
  for (Slot& slot : slots)
    if (slot.registered.load())
      ::unlink(slot.path);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

} // namespace

void RemoveTemporaryFilesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveAndDie;
  sigemptyset(&action.sa_mask);
  // A signal ignored from the start (a background job's SIGINT, nohup's
  // SIGHUP) stays ignored, as the caller asked.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      ::sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

TemporaryFileGuard::TemporaryFileGuard(const char* path) noexcept : slot_(-1) {
  if (std::strlen(path) >= PATH_MAX)
    return;
  for (int i = 0; i < kSlots; ++i) {
    if (!slots[i].used.exchange(true)) {
      std::strcpy(slots[i].path, path);
      slots[i].registered.store(true);
      slot_ = i;
      return;
    }
  }
}

TemporaryFileGuard::~TemporaryFileGuard() {
  if (slot_ < 0)
    return;
  slots[slot_].registered.store(false);
  slots[slot_].used.store(false);
}

} // namespace charset_recode
