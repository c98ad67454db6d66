/*
 * Picks the words to show for an exception: its attached ErrorDescription if it has one, otherwise
 * what().
 */
#include "FailureText.h"

#include <Tarsel/Exception.h>
#include <boost/exception/get_error_info.hpp>

namespace charset_recode {

std::string FailureText(const std::exception& failure) {
  if (const auto* described = dynamic_cast<const boost::exception*>(&failure))
    if (const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(*described))
      return *description;
  return failure.what();
}

} // namespace charset_recode
