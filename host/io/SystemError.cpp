/*
 * Builds the one exception that refused system calls end in, and throws it as from the caller's
 * own function, file and line.
 */
#include "SystemError.h"

#include <string>
#include <system_error>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/info.hpp>

#include <Tarsel/CallStack.h>
#include <Tarsel/Exception.h>
#include <Tarsel/Throw.h>

namespace Tarsel::Core::detail {

void ThrowSystemError(const char* action, const ioPath& path, int error, const char* function, const char* file,
                      int line) {
  // The error comes in as a value, so nothing done here can lose it by changing errno.
  IOException exception;
  exception << ErrorDescription(std::string(action) + " '" + path.utf8string() + "': " + std::system_category().message(error))
            << boost::errinfo_errno(error) << ErrorCallStack(GetCallStack());
  ThrowAt(exception, function, file, line);
}

} // namespace Tarsel::Core::detail
