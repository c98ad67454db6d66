#pragma once

#include <string>
#include <string_view>

namespace Tarsel::Core::detail {

// The hidden name a new file has in its folder between being named and
// taking its target's place: short and fixed in length whatever the
// target's name (a target of 255 bytes still gets one), and of a shape
// that a later run recognises as its own.
std::string NewTemporaryName();
bool IsTemporaryName(std::string_view name) noexcept;

} // namespace Tarsel::Core::detail
