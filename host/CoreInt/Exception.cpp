#include <Tarsel/Exception.h>

namespace Tarsel {

// Out of line so that the vtables and the type information live in this
// library alone, and a handler in any binary matches the same types.
Exception::~Exception() noexcept = default;

namespace Core {
CoreException::~CoreException() noexcept = default;
IOException::~IOException() noexcept = default;
} // namespace Core

} // namespace Tarsel

template class boost::error_info<Tarsel::TagDescription, std::string>;
template class boost::error_info<Tarsel::TagCallStack, std::string>;
template class boost::exception_detail::clone_impl<Tarsel::Core::IOException>;
