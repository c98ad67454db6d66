#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace Tarsel::Core::decision {

// Zeros from calloc, which takes a large buffer from pages that the system
// zeroes as they are first touched: a table kept per thread costs a short
// input only the pages that it touches, not the whole table's filling.
template <typename T> class ZeroedBuffer {
  static_assert(std::is_trivial_v<T>, "zero bytes are a value of T");

public:
  explicit ZeroedBuffer(std::size_t count)
      : data_(static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)))) {
    if (data_ == nullptr)
      throw std::bad_alloc();
  }

  T* data() const { return data_.get(); }
  T& operator[](std::size_t i) const { return data_.get()[i]; }

private:
  struct Free {
    void operator()(T* held) const { std::free(held); }
  };
  std::unique_ptr<T, Free> data_;
};

} // namespace Tarsel::Core::decision
