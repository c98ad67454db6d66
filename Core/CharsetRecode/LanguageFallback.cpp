// The language fallback: the user's first preferred interface language,
// through its default Windows code page, to an iconv charset name.

#include <CharsetRecode/CharsetEncoding.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#if defined(__APPLE__)
#include <CoreFoundation/CoreFoundation.h>
#else
#include <Platform/CoreFoundation.h>
#endif

#include "CodePageTables.h"

namespace Tarsel::Core {

namespace {

struct ArrayRelease {
  void operator()(const void* array) const noexcept { CFRelease(array); }
};
using OwnedArray = std::unique_ptr<const void, ArrayRelease>;

std::string AsciiLanguageTag(CFStringRef language) {
  if (language == nullptr)
    return {};
  const CFIndex length = CFStringGetLength(language);
  if (length == 0)
    return {};
  if (const char* direct = CFStringGetCStringPtr(language, kCFStringEncodingASCII))
    return direct;

  const CFIndex maximum = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingASCII);
  if (maximum + 1 <= 0) // kCFNotFound: no room for even the terminating zero
    return {};
  std::vector<char> buffer(static_cast<std::size_t>(maximum) + 1, '\0');
  if (!CFStringGetCString(language, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingASCII))
    return {};
  return buffer.data();
}

} // namespace

std::string CharsetEncoding::UserLanguageCharset() {
  OwnedArray languages(CFLocaleCopyPreferredLanguages());
  if (!languages)
    return {};
  const auto array = static_cast<CFArrayRef>(languages.get());
  if (CFArrayGetCount(array) < 1)
    return {};

  // Only the most preferred language counts, spelled as the platform has it.
  const auto first = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 0));
  const std::string codePage = GetDefaultWindowsCodePageForISOLanguage(AsciiLanguageTag(first));
  languages.reset();
  return detail::FindIconvCharsetEncoding(codePage);
}

std::string CharsetEncoding::DetectCharsetEncodingImpl(const ioPath& /*path*/, const std::string& /*codeset*/) {
  return UserLanguageCharset();
}

} // namespace Tarsel::Core
