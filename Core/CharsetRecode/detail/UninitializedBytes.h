#pragma once

#include <cstddef>
#include <memory>

namespace Tarsel::Core::detail {

// `size` bytes as the allocator gives them, for a buffer that is written
// before it is read: clearing it first would touch every page of it, and a
// program that converts one small file pays for each one touched.
inline std::unique_ptr<char[]> UninitializedBytes(std::size_t size) { return std::unique_ptr<char[]>(new char[size]); }

} // namespace Tarsel::Core::detail
