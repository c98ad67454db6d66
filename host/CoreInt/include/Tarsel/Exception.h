#pragma once

#include <exception>
#include <string>

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>

#include <Tarsel/Export.h>

namespace Tarsel {

// The classes carry nothing themselves: every detail of a failure is a
// Boost error-information value attached to the boost::exception base.
class TARSEL_EXPORT Exception : public virtual std::exception, public virtual boost::exception {
public:
  ~Exception() noexcept override;
};

// Tags of the error-information values; never instantiated.
struct TARSEL_EXPORT TagDescription;
struct TARSEL_EXPORT TagCallStack;

using ErrorDescription = boost::error_info<TagDescription, std::string>;
using ErrorCallStack = boost::error_info<TagCallStack, std::string>;

namespace Core {

class TARSEL_EXPORT CoreException : public virtual Tarsel::Exception {
public:
  ~CoreException() noexcept override;
};

class TARSEL_EXPORT IOException : public virtual CoreException {
public:
  ~IOException() noexcept override;
};

} // namespace Core
} // namespace Tarsel

// The value types are Boost templates over our tags: left to the default
// they would be hidden in every binary, and a lookup by type in a host would
// not find a value that a library attached.
extern template class TARSEL_EXPORT boost::error_info<Tarsel::TagDescription, std::string>;
extern template class TARSEL_EXPORT boost::error_info<Tarsel::TagCallStack, std::string>;
extern template class TARSEL_EXPORT boost::exception_detail::clone_impl<Tarsel::Core::IOException>;
