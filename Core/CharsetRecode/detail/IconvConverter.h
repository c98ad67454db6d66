#pragma once

#include <iconv.h>

#include <memory>

namespace Tarsel::Core::detail {

struct ConverterClose {
  void operator()(void* converter) const noexcept { ::iconv_close(static_cast<iconv_t>(converter)); }
};
// An iconv(3) converter, closed with its owner.
using Converter = std::unique_ptr<void, ConverterClose>;

inline iconv_t Handle(const Converter& converter) { return static_cast<iconv_t>(converter.get()); }

} // namespace Tarsel::Core::detail
