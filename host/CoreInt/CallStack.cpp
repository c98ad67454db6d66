#include <Tarsel/CallStack.h>

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace Tarsel {

std::string GetCallStack() {
  constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  const std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);

  std::string text;
  // Frame 0 is this function: the caller wants the stack it stands on.
  for (int frame = 1; frame < count; ++frame) {
    if (symbols)
      text += symbols.get()[frame];
    text += '\n';
  }
  return text;
}

} // namespace Tarsel
