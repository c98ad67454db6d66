/*
 * Moves a path's bytes in unaltered and hands them out as independent copies.
 */
#include <Tarsel/ioPath.h>

#include <utility>

namespace Tarsel {

ioPath::ioPath(std::string utf8) : utf8_(std::move(utf8)) {}

std::string ioPath::utf8string() const { return utf8_; }

} // namespace Tarsel
