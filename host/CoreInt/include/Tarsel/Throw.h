#pragma once

#include <boost/current_function.hpp>
#include <boost/exception/exception.hpp>

namespace Tarsel {

// Records the throw site on a copy of the exception and throws it wrapped in
// clone_impl, so that boost::exception_ptr can copy it with its exact type.
template <class E>
[[noreturn]] void ThrowAt(E exception, const char* function, const char* file, int line) {
  exception << boost::throw_function(function) << boost::throw_file(file) << boost::throw_line(line);
  throw boost::enable_current_exception(exception);
}

} // namespace Tarsel

#define TARSEL_THROW(exception) ::Tarsel::ThrowAt((exception), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)
