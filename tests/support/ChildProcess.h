#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>

namespace testing_support {

// Runs `work` in a child process whose files may not grow past `limit`
// bytes, SIGXFSZ ignored so that the write past it fails with EFBIG, and
// returns what `work` reported; "<no report>" when the child died first.
std::string ReportUnderFileSizeLimit(rlim_t limit, const std::function<std::string()>& work);

} // namespace testing_support
