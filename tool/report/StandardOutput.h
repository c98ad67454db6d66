#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

namespace charset_recode {

// While it lives, std::cout writes through it to descriptor 1, and it keeps
// the reason the first write failed: the answers of every command are
// checked, as coreutils' close_stdout checks them, instead of being lost
// on a full disk, a closed descriptor or a broken pipe. SIGPIPE keeps its
// default: it ends the tool before a write can fail with EPIPE, unless the
// caller ignores it.
class CheckedStandardOutput : private std::streambuf {
public:
  CheckedStandardOutput();
  ~CheckedStandardOutput() override;
  CheckedStandardOutput(const CheckedStandardOutput&) = delete;
  CheckedStandardOutput& operator=(const CheckedStandardOutput&) = delete;

  // Writes what is left and closes the descriptor. Returns why a write or
  // the close failed, or nothing when all was written; a descriptor that was
  // closed already is no failure when nothing was to be written to it.
  std::optional<std::string> Close();

private:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int sync() override;
  bool Drain();

  static constexpr std::size_t kBufferSize = 64 * 1024;
  // Left as allocated: cleared, all of its pages would be touched by every
  // run of the tool, --version's too.
  std::unique_ptr<char[]> buffer_;
  std::streambuf* previous_;
  bool lineBuffered_;
  int firstError_ = 0;
  bool closed_ = false;
};

} // namespace charset_recode
