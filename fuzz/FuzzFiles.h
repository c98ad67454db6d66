#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestFiles.h"

namespace fuzzing {

// One scratch directory for the life of the fuzzing process, removed at its
// end.
inline const testing_support::TemporaryDirectory& Scratch() {
  static const testing_support::TemporaryDirectory directory;
  return directory;
}

inline std::string ScratchDirectory() { return Scratch().path(); }

inline std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  return Scratch().Write(name, std::string(reinterpret_cast<const char*>(data), size));
}

inline std::string ReadScratchFile(const std::string& path) { return testing_support::ReadFile(path).value_or(""); }

// Stops the run with a message that libFuzzer keeps beside the input.
[[noreturn]] inline void Mismatch(const char* what) {
  std::fprintf(stderr, "mismatch: %s\n", what);
  std::abort();
}

} // namespace fuzzing
