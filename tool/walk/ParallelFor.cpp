#include "walk/ParallelFor.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define CHARSET_RECODE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CHARSET_RECODE_THREAD_SANITIZER 1
#endif
#endif

namespace charset_recode {

void ForEachInParallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto worker = [&](bool helper) {
    // Threads of one process share one table of open files, and the kernel
    // serialises every open and close on its lock: a helper takes a table of
    // its own, and the files it opens are closed before it ends.
#if defined(__linux__) && !defined(CHARSET_RECODE_THREAD_SANITIZER)
    if (helper)
      ::unshare(CLONE_FILES);
#else
    // ThreadSanitizer tracks descriptors by number across the whole process
    // and would take two tables' descriptor 3 for one.
    (void)helper;
#endif
    for (std::size_t i; (i = next.fetch_add(1)) < count;)
      work(i);
  };
  const auto wanted = static_cast<std::size_t>(std::max(1u, threads));
  const std::size_t total = std::max<std::size_t>(1, std::min(wanted, count));
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < total; ++t)
    helpers.emplace_back(worker, true);
  worker(false);
  for (std::thread& helper : helpers)
    helper.join();
}

} // namespace charset_recode
