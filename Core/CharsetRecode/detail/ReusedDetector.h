#pragma once

#include <string>

namespace Tarsel::Core::detail {

// uchardet's answer for `data`, from a detector that this thread made once
// and resets between uses: deciding over thousands of files pays the
// detector's set-up once. Empty when it has none.
std::string ReusedDetectorAnswer(const std::string& data);

} // namespace Tarsel::Core::detail
