// The per-thread cache of converters and their tables.

#include "ConverterCache.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Tarsel::Core::detail {

namespace {

// A few charsets: a folder of files is in one or two, and each table may
// hold up to half a megabyte of rows.
constexpr std::size_t kCachedCharsets = 4;

// Most recently used last. A thread's own: no lock, nothing shared.
using Cache = std::vector<std::pair<std::string, std::unique_ptr<CachedConverter>>>;

// Its room is made at the start, so that putting a converter back, in a
// destructor, never allocates.
Cache& ThreadCache() {
  thread_local Cache cache = [] {
    Cache made;
    made.reserve(kCachedCharsets);
    return made;
  }();
  return cache;
}

} // namespace

ConverterLease::ConverterLease(const std::string& charset, Open open) : charset_(charset) {
  Cache& cache = ThreadCache();
  const auto found =
      std::find_if(cache.begin(), cache.end(), [&](const Cache::value_type& entry) { return entry.first == charset; });
  if (found != cache.end()) {
    held_ = std::move(found->second);
    cache.erase(found);
    if (!held_->resettable)
      held_->converter = open(charset);
    return;
  }
  held_ = std::make_unique<CachedConverter>();
  held_->converter = open(charset);
}

ConverterLease::~ConverterLease() {
  // Back to the initial state, whatever the conversion left.
  ::iconv(Handle(held_->converter), nullptr, nullptr, nullptr, nullptr);
  Cache& cache = ThreadCache();
  if (cache.size() >= kCachedCharsets)
    cache.erase(cache.begin());
  cache.emplace_back(std::move(charset_), std::move(held_));
}

} // namespace Tarsel::Core::detail
