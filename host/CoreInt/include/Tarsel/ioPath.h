#pragma once

#include <string>

#include <cstddef>
#include <Tarsel/Export.h>

namespace Tarsel {

// A file path held as UTF-8. On Linux its bytes reach the system unchanged.
class TARSEL_EXPORT ioPath {
public:
  ioPath() = default;
  explicit ioPath(std::string utf8);

  std::string utf8string() const;

  // The path as the system takes it: a zero-terminated byte string.
  const char* c_str() const noexcept { return utf8_.c_str(); }
  std::size_t size() const noexcept { return utf8_.size(); }

private:
  std::string utf8_;
};

} // namespace Tarsel
