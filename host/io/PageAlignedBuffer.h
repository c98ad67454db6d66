#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace Tarsel::Core::detail {

// A buffer that starts on a page boundary: the kernel copies whole pages to
// and from it faster than from an arbitrary address.
class PageAlignedBuffer {
public:
  static constexpr std::size_t kAlignment = 4096;

  explicit PageAlignedBuffer(std::size_t size)
      : bytes_(static_cast<unsigned char*>(::operator new[](size, std::align_val_t{kAlignment}))) {}

  unsigned char* get() const noexcept { return bytes_.get(); }

private:
  struct Release {
    void operator()(unsigned char* bytes) const noexcept { ::operator delete[](bytes, std::align_val_t{kAlignment}); }
  };
  std::unique_ptr<unsigned char[], Release> bytes_;
};

} // namespace Tarsel::Core::detail
