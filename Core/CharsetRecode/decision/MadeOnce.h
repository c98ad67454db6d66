#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace Tarsel::Core::decision {

// A value made at its first use, by whichever thread comes first, and read
// without a lock after: the decision's tables of each charset and model,
// which most decisions never need. (std::call_once costs a thread-local
// access each time, which the many lookups of a decision feel.)
template <typename T> class MadeOnce {
public:
  // The check inline, the making out of line: a lookup that asks for its
  // table each time costs a load.
  template <typename Make> const T& Get(Make&& make) {
    if (made_.load(std::memory_order_acquire))
      return *value_;
    return MakeFirst(std::forward<Make>(make));
  }

private:
  template <typename Make> [[gnu::noinline]] const T& MakeFirst(Make&& make) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!made_.load(std::memory_order_relaxed)) {
      value_.emplace(std::forward<Make>(make)());
      made_.store(true, std::memory_order_release);
    }
    return *value_;
  }

  std::atomic<bool> made_{false};
  std::mutex mutex_;
  std::optional<T> value_;
};

} // namespace Tarsel::Core::decision
