#pragma once

#include <atomic>
#include <cstdint>

#include <Tarsel/Export.h>

namespace Tarsel {

// Base of every object handed out through boost::intrusive_ptr. The count
// starts at zero; the first intrusive_ptr takes the first reference.
class TARSEL_EXPORT IRefCountable {
public:
  IRefCountable(const IRefCountable&) = delete;
  IRefCountable& operator=(const IRefCountable&) = delete;

protected:
  IRefCountable() = default;
  virtual ~IRefCountable();

private:
  friend TARSEL_EXPORT void intrusive_ptr_add_ref(const IRefCountable* object) noexcept;
  friend TARSEL_EXPORT void intrusive_ptr_release(const IRefCountable* object) noexcept;

  mutable std::atomic<std::uint32_t> references_{0};
};

TARSEL_EXPORT void intrusive_ptr_add_ref(const IRefCountable* object) noexcept;
// Drops one reference; the last one destroys the object. Never throws.
TARSEL_EXPORT void intrusive_ptr_release(const IRefCountable* object) noexcept;

} // namespace Tarsel
