#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace testing_support {

// What glibc's iconv(3) makes of all of `bytes` at once, as a second
// opinion: the text in UTF-8, or where it stopped: the offset of the
// sequence it refused, or of the one the input ends inside (`incomplete`).
struct IconvOutcome {
  std::optional<std::string> text;
  std::uint64_t stoppedAt = 0;
  bool incomplete = false;
};
std::optional<IconvOutcome> IconvWholeInput(const std::string& charset, const std::string& bytes);

// Only the text, or nothing when iconv refuses the charset or the bytes.
std::optional<std::string> IconvToUtf8(const std::string& charset, const std::string& bytes);

// UTF-8 `text` in `charset`; nothing when iconv cannot write it there.
std::optional<std::string> IconvFromUtf8(const std::string& charset, const std::string& text);

// The same the other way: UTF-8 `text` in `charset` (its bytes in `text`),
// or where iconv stopped.
std::optional<IconvOutcome> IconvFromUtf8WholeInput(const std::string& charset, const std::string& text);

// Code points one at a time in `charset`, each as iconv writes it: the
// sequences a text in that charset is made of. Keeps its converter open.
class CodePointEncoder {
public:
  explicit CodePointEncoder(const std::string& charset);

  // Whether iconv knows the charset.
  bool Opened() const { return converter_ != nullptr; }

  // The charset's form of `codePoint`, shifts back to the initial state
  // included; nothing where it has none.
  std::optional<std::string> operator()(std::uint32_t codePoint);

private:
  struct Close {
    void operator()(void* converter) const;
  };
  std::unique_ptr<void, Close> converter_;
};

} // namespace testing_support
