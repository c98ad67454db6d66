/*
 * Provides what tests need around the code they check: scratch directories, whole-file reads,
 * temporary environment values and hexadecimal text. The directory and environment objects undo
 * their work in their destructors, so they must outlive whatever uses the paths or values.
 */
#include "TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TemporaryDirectory::TemporaryDirectory() {
  // mkdtemp replaces the X's in this very string, which then holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "charsetrecode-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Permission tests may leave a file unreadable: give everything back first.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryDirectory::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = *this / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + file);
  return file;
}

// Counts one level only, without what subfolders hold. A folder that does not exist throws.
std::size_t TemporaryDirectory::Entries(const std::string& folder) const {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(folder.empty() ? path_ : *this / folder))
    ++count;
  return count;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  // For an empty file the insertion below sets the stream's fail bit, but str() still gives an
  // empty string, so the file counts as present.
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
  // Copied before the change, as setenv may invalidate the pointer. A variable that was not set
  // leaves previous_ empty, and the destructor then removes it.
  if (const char* old = std::getenv(name_.c_str()))
    previous_ = old;
  if (value != nullptr)
    ::setenv(name_.c_str(), value, 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  if (previous_)
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

std::string Hex(const std::string& bytes) {
  std::string text;
  char pair[4];
  // Taken as unsigned, or a byte such as EF could print as FFFFFFEF.
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", byte);
    text += pair;
  }
  return text;
}

std::string Bytes(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  std::string pair;
  // The pairs need white space between them: "EFBB" would be read as one number and keep only BB.
  while (in >> pair)
    bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  return bytes;
}

} // namespace testing_support
