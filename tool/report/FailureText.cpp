#include "report/FailureText.h"

#include <system_error>

#include <Tarsel/Exception.h>
#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

namespace charset_recode {

std::string FailureText(const std::exception& failure) {
  const auto* described = dynamic_cast<const boost::exception*>(&failure);
  if (described == nullptr)
    return failure.what();
  const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(*described);
  if (description == nullptr)
    return failure.what();
  // The system's reason, where the description does not give it already
  // ("Write 'out.txt' failed" does not, "Cannot open 'x': ..." does).
  const int* error = boost::get_error_info<boost::errinfo_errno>(*described);
  if (error == nullptr)
    return *description;
  const std::string reason = std::system_category().message(*error);
  const bool given = description->size() >= reason.size() &&
                     description->compare(description->size() - reason.size(), reason.size(), reason) == 0;
  return given ? *description : *description + ": " + reason;
}

} // namespace charset_recode
