#include <atomic>
#include <Tarsel/IRefCountable.h>

namespace Tarsel {

IRefCountable::~IRefCountable() = default;

void intrusive_ptr_add_ref(const IRefCountable* object) noexcept {
  object->references_.fetch_add(1, std::memory_order_relaxed);
}

void intrusive_ptr_release(const IRefCountable* object) noexcept {
  // Acquire and release: every write through any handle is visible to the
  // destructor, whichever thread drops the last reference.
  if (object->references_.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete object;
}

} // namespace Tarsel
