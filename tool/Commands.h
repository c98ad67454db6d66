#pragma once

#include <string>
#include <vector>

namespace charset_recode {

// Each command prints its answers on standard output and its failures on
// standard error, and returns the exit status: 0, or 1 when anything failed.
int Detect(const std::vector<std::string>& files, unsigned threads);
int CheckMarks(const std::vector<std::string>& files);
int ToUtf8(const std::string& input, const std::string& output);
int CodePages(const std::vector<std::string>& tags);
int Fallback();

} // namespace charset_recode
