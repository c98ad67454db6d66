#pragma once

#include <string>

#include <boost/current_function.hpp>

#include <Tarsel/ioPath.h>

namespace Tarsel::Core::detail {

// Throws IOException for a refused system call: "<action> '<path>': <reason>",
// with the errno value, the call stack and the caller's throw site.
[[noreturn]] void ThrowSystemError(const char* action, const ioPath& path, int error, const char* function,
                                   const char* file, int line);

} // namespace Tarsel::Core::detail

#define TARSEL_THROW_SYSTEM_ERROR(action, path, error)                                                       \
  ::Tarsel::Core::detail::ThrowSystemError((action), (path), (error), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)
