#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tarsel::Core::detail {

// How many of the accented Latin and the extended Cyrillic letters of `text`
// lie outside the alphabet of the one language that holds most of them:
// a page read as another gives letters that no language writes together
// (Czech "š" read as Polish "ą", Icelandic "ð" as Turkish "ğ"). With
// `scored`, only the positions it marks count; the language is chosen from
// all of them.
std::uint64_t LettersOutsideOneAlphabet(const std::u32string& text, const std::vector<bool>* scored);

} // namespace Tarsel::Core::detail
