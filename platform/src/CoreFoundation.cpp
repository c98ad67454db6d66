// CoreFoundation's language and string operations on platforms without it.
// Strings hold the environment's bytes; a string counts one character for
// each byte and offers itself as ASCII only when every byte is ASCII.

#include <Platform/CoreFoundation.h>
#include <Platform/PreferredLanguages.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct PlatformObject {
  virtual ~PlatformObject() = default;
};

struct PlatformString final : PlatformObject {
  explicit PlatformString(std::string value) : bytes(std::move(value)) {}

  bool IsAscii() const {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }

  std::string bytes;
};

struct PlatformArray final : PlatformObject {
  std::vector<std::unique_ptr<const PlatformString>> entries;
};

extern "C" {

CFArrayRef CFLocaleCopyPreferredLanguages(void) {
  auto array = std::make_unique<PlatformArray>();
  for (std::string& tag : Platform::PreferredLanguageTags(Platform::LanguageEnvironment::FromProcess()))
    array->entries.push_back(std::make_unique<const PlatformString>(std::move(tag)));
  return array.release();
}

CFIndex CFArrayGetCount(CFArrayRef array) { return static_cast<CFIndex>(array->entries.size()); }

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  return array->entries.at(static_cast<std::size_t>(index)).get();
}

CFIndex CFStringGetLength(CFStringRef string) { return static_cast<CFIndex>(string->bytes.size()); }

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding) {
  return encoding == kCFStringEncodingASCII && string->IsAscii() ? string->bytes.c_str() : nullptr;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  return encoding == kCFStringEncodingASCII && length >= 0 ? length : kCFNotFound;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (encoding != kCFStringEncodingASCII || !string->IsAscii() || bufferSize < 1 ||
      string->bytes.size() >= static_cast<std::size_t>(bufferSize))
    return false;
  std::memcpy(buffer, string->bytes.c_str(), string->bytes.size() + 1);
  return true;
}

void CFRelease(CFTypeRef object) {
  // Every object handed out is owned by its one caller: releasing it ends it.
  std::unique_ptr<const PlatformObject> owned(static_cast<const PlatformObject*>(object));
}

} // extern "C"
