#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TemporaryDirectory {
public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to `name` and returns the file's path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // How many entries the directory, or a folder in it, holds: what a test
  // counts to see that nothing was left behind.
  std::size_t Entries(const std::string& folder = "") const;

private:
  std::string path_;
};

// The whole content of a file; nothing when it does not exist.
std::optional<std::string> ReadFile(const std::string& path);

// Sets (or, with nullptr, removes) an environment variable for the life of
// the object, then puts the old value back.
class ScopedEnvironment {
public:
  ScopedEnvironment(std::string name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Bytes written as hexadecimal pairs ("EF BB BF"), for readable failures.
std::string Hex(const std::string& bytes);
// The bytes that hexadecimal pairs name: Bytes("EF BB BF").
std::string Bytes(const std::string& hex);

} // namespace testing_support
