#pragma once

#include <cstddef>
#include <functional>

namespace charset_recode {

// Calls work(0) to work(count - 1), each once, on up to `threads` threads
// (the caller's among them), and returns when all are done. The calls for
// different indexes may run at once.
void ForEachInParallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

} // namespace charset_recode
