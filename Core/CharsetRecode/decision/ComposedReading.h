#pragma once

#include <string>

#include "CharsetReading.h"
#include "CharsetRegistry.h"

namespace Tarsel::Core::decision {

// `sample` read as a single-byte page whose table holds combining marks,
// exactly as iconv reads it: each byte from the table, and a mark straight
// after a letter it composes with read with it as one character. Which
// letters compose with which marks is asked of iconv once per thread; the
// text itself needs no converter.
CharsetReading ReadComposing(const CharsetRow& row, const std::string& sample);

} // namespace Tarsel::Core::decision
