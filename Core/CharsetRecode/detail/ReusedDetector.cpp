// One uchardet detector per thread, reset between uses.

#include "ReusedDetector.h"

#include <new>

namespace Tarsel::Core::detail {

std::string ReusedDetectorAnswer(const std::string& data) {
  thread_local Detector detector;
  if (!detector) {
    detector.reset(uchardet_new());
    if (!detector)
      throw std::bad_alloc();
  } else {
    // Reset on the way in, so that even a failed call leaves nothing behind for the next sample.
    uchardet_reset(detector.get());
  }
  const int status = uchardet_handle_data(detector.get(), data.data(), data.size());
  // uchardet settles its answer here, so this comes before the charset is read.
  uchardet_data_end(detector.get());
  if (status != 0)
    return {};
  // Copied into the string before a later reset can drop it.
  return uchardet_get_charset(detector.get());
}

} // namespace Tarsel::Core::detail
