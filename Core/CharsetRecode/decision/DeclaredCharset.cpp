// What an input says of its own charset.

#include "DeclaredCharset.h"

#include <regex>

namespace Tarsel::Core::decision {

namespace {

// Where declarations stand: HTML's within its first 1024 bytes, the coding
// cookies in the first two lines.
constexpr std::size_t kDeclarationsWithin = 1024;

std::string FirstLines(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int i = 0; i < lines && end != std::string::npos; ++i)
    end = text.find('\n', end == 0 && i == 0 ? 0 : end + 1);
  return text.substr(0, end);
}

std::string Declared(const std::string& head) {
  const std::string within = head.substr(0, kDeclarationsWithin);
  static const std::regex xml(R"re(^\s*<\?xml[^>]*?\sencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])re");
  static const std::regex css(R"re(^@charset\s+"([A-Za-z0-9._:-]+)"\s*;)re");
  static const std::regex metaCharset(R"re(<meta[^>]*?[\s;"']charset\s*=\s*["']?([A-Za-z0-9._:-]+))re", std::regex::icase);
  static const std::regex cookie(R"re(coding[:=]\s*([A-Za-z0-9._-]+))re");
  std::smatch found;
  if (std::regex_search(within, found, xml) || std::regex_search(within, found, css) ||
      std::regex_search(within, found, metaCharset))
    return found[1];
  const std::string lines = FirstLines(within, 2);
  if (std::regex_search(lines, found, cookie))
    return found[1];
  return {};
}

} // namespace

DeclaredCharset FindDeclaredCharset(const std::string& head) {
  DeclaredCharset declared;
  declared.name = Declared(head);
  if (!declared.name.empty())
    declared.row = FindCharset(declared.name);
  return declared;
}

} // namespace Tarsel::Core::decision
