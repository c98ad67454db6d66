#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include <uchardet.h>

namespace Tarsel::Core::detail {

struct DetectorDelete {
  void operator()(std::remove_pointer_t<uchardet_t>* detector) const noexcept { uchardet_delete(detector); }
};
// A uchardet detector, deleted on every way out.
using Detector = std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDelete>;

// uchardet's answer for `data`, from a detector that this thread made once
// and resets between uses: deciding over thousands of files pays the
// detector's set-up once. Empty when it has none.
std::string ReusedDetectorAnswer(const std::string& data);

} // namespace Tarsel::Core::detail
