#pragma once

#include <string>

namespace charset_recode {

// `text` as a JSON string. Text that is valid UTF-8 appears as itself, but
// for '"', '\' and control characters, which are escaped; each byte that is
// no part of valid UTF-8 (a file name can hold any) becomes the lone
// surrogate U+DC00 plus the byte (0xE9 is "\udce9"), as Python's
// "surrogateescape" writes it, so that the name's bytes can be had back
// (os.fsencode(json.loads(line)["file"])) and no valid name reads alike.
std::string JsonString(const std::string& text);

} // namespace charset_recode
