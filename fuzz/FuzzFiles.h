#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fuzzing {

// One scratch directory for the life of the fuzzing process.
inline const std::string& ScratchDirectory() {
  static const std::string directory = [] {
    std::string pattern = "/tmp/charsetrecode-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    return pattern;
  }();
  return directory;
}

inline std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchDirectory() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out)
    std::abort();
  return path;
}

inline std::string ReadScratchFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Stops the run with a message that libFuzzer keeps beside the input.
[[noreturn]] inline void Mismatch(const char* what) {
  std::fprintf(stderr, "mismatch: %s\n", what);
  std::abort();
}

} // namespace fuzzing
