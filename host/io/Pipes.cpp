#include <Tarsel/Core/Pipes.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace Tarsel::Core {

namespace {

// The most an unprivileged process may ask for; a privileged one may ask
// for more, but a pipe this wide is past what a stream gains from.
std::size_t PipeMaxSize() noexcept {
  const int file = ::open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return 0;
  char text[32];
  ssize_t got;
  do
    got = ::read(file, text, sizeof text - 1);
  while (got < 0 && errno == EINTR);
  ::close(file);
  if (got <= 0)
    return 0;
  text[got] = '\0';
  return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

} // namespace

std::size_t PipeCapacity(int descriptor) noexcept {
  const int capacity = ::fcntl(descriptor, F_GETPIPE_SZ);
  return capacity < 0 ? 0 : static_cast<std::size_t>(capacity);
}

std::size_t WidenPipe(int descriptor) noexcept {
  const std::size_t had = PipeCapacity(descriptor);
  if (had == 0)
    return 0;
  // Past the user's share of pipe memory (pipe-user-pages-soft), the
  // system refuses a wider pipe: half as much may still be granted.
  for (std::size_t wanted = PipeMaxSize(); wanted > had; wanted /= 2)
    if (wanted <= static_cast<std::size_t>(INT32_MAX) && ::fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(wanted)) >= 0)
      return PipeCapacity(descriptor);
  return had;
}

} // namespace Tarsel::Core
