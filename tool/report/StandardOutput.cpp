/*
 * Puts its own buffer under std::cout and writes it to descriptor 1, remembering the first error.
 * Text gathers until the buffer is full, the stream is flushed or, on a terminal, a newline
 * arrives; each of these ends in Drain. Close drains the rest and reports the remembered error
 * ahead of one from closing.
 */
#include "report/StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

namespace charset_recode {

CheckedStandardOutput::CheckedStandardOutput()
    : buffer_(new char[kBufferSize]), previous_(std::cout.rdbuf()), lineBuffered_(::isatty(STDOUT_FILENO) == 1) {
  setp(buffer_.get(), buffer_.get() + kBufferSize);
  std::cout.rdbuf(this);
}

CheckedStandardOutput::~CheckedStandardOutput() {
  Drain();
  std::cout.rdbuf(previous_);
}

bool CheckedStandardOutput::Drain() {
  const char* data = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  // Emptied before the outcome is known, so that there is room again even after a failure; the
  // bytes stay in place for the loop below.
  setp(buffer_.get(), buffer_.get() + kBufferSize);
  if (firstError_ != 0)
    return false; // what follows a lost part is no use either
  while (left > 0) {
    // A write may take only part of the data, so the loop goes on from where it stopped.
    const ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      firstError_ = errno;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

CheckedStandardOutput::int_type CheckedStandardOutput::overflow(int_type c) {
  if (!Drain())
    return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    if (lineBuffered_ && traits_type::to_char_type(c) == '\n' && !Drain())
      return traits_type::eof();
  }
  return traits_type::not_eof(c);
}

std::streamsize CheckedStandardOutput::xsputn(const char* text, std::streamsize size) {
  const std::streamsize put = std::streambuf::xsputn(text, size);
  if (lineBuffered_ && std::memchr(text, '\n', static_cast<std::size_t>(size)) != nullptr && !Drain())
    return 0;
  return put;
}

int CheckedStandardOutput::sync() { return Drain() ? 0 : -1; }

std::optional<std::string> CheckedStandardOutput::Close() {
  if (closed_)
    return std::nullopt;
  closed_ = true;
  Drain();
  const bool closeFailed = ::close(STDOUT_FILENO) != 0;
  // Saved at once, before another call can change errno.
  const int closeError = errno;
  if (firstError_ != 0)
    return std::system_category().message(firstError_);
  if (closeFailed && closeError != EBADF)
    return std::system_category().message(closeError);
  return std::nullopt;
}

} // namespace charset_recode
