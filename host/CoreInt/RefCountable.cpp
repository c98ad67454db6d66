#include <Tarsel/IRefCountable.h>

namespace Tarsel {

IRefCountable::~IRefCountable() = default;

void intrusive_ptr_add_ref(const IRefCountable* object) noexcept {
  object->references_.fetch_add(1, std::memory_order_relaxed);
}

void intrusive_ptr_release(const IRefCountable* object) noexcept {
  // The release/acquire pair makes every write through the handle visible to
  // the destructor, whichever thread drops the last reference.
  if (object->references_.fetch_sub(1, std::memory_order_release) == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    delete object;
  }
}

} // namespace Tarsel
