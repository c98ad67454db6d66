#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace charset_recode {

// A command line that asks for nothing the tool does; what() says what is
// wrong and what to type instead.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct Invocation {
  std::string command; // "detect", ...; "help" for --help and help; "version"
  std::string helpTopic; // the command that help is asked of; empty for the tool
  std::vector<std::string> operands;
  bool brief = false;
  unsigned jobs = 0;                  // 0: the machine's cores
  std::optional<std::uint64_t> sample = 100; // bytes; nothing for all
  std::string from;                   // to-utf8 --from
  bool noMark = false;
  bool inPlace = false;
};

// Reads the arguments after the program's name. Throws UsageError.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

} // namespace charset_recode
