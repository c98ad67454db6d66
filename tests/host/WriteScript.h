#pragma once

// A script of writes run on a DataOutputFile either through Write or
// through Window and Commit, told step by step in the same words, so that
// the two ways can be compared: what each step returned, what the stream
// had taken, what the file held, the stream's error.

#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Exception.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include "../support/TestFiles.h"

namespace write_script {

enum class Way { Write, Window };

inline std::string Pattern(std::size_t size, std::size_t from) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(((from + i) * 7 + (from + i) / 251) & 0xFF);
  return bytes;
}

struct Record {
  std::vector<std::string> steps; // one line a step
  std::string finish;             // what Finish did
  std::string content;            // the file afterwards, when a regular one
};

// Writes `sizes` bytes after bytes of a pattern to a new file at `path`,
// then finishes it; `before` runs once the file is created (to inject
// faults, say).
template <class Before>
Record Run(const std::string& path, Way way, const std::vector<std::size_t>& sizes, Before before) {
  Record record;
  {
    const auto file = Tarsel::Core::DataOutputFile::Create(Tarsel::ioPath(path));
    before();
    std::size_t sent = 0;
    for (const std::size_t size : sizes) {
      const std::string bytes = Pattern(size, sent);
      sent += size;
      std::uint64_t result;
      std::string note;
      // A step longer than any window goes through Write either way.
      if (way == Way::Write || size > Tarsel::Core::DataOutputFile::kMaxWindow) {
        result = file->Write(bytes.data(), bytes.size());
      } else {
        const auto window = file->Window(size);
        if (window.size < size)
          note = " (a window of " + std::to_string(window.size) + ")";
        std::memcpy(window.data, bytes.data(), size);
        result = file->Commit(size);
      }
      record.steps.push_back(std::to_string(size) + " -> " + std::to_string(result) + ", accepted " +
                             std::to_string(file->Accepted()) + ", in the file " +
                             (std::filesystem::is_regular_file(path) ? std::to_string(std::filesystem::file_size(path)) : "-") +
                             ", error " +
                             std::to_string(file->WriteError()) + note);
    }
    try {
      file->Finish();
      record.finish = "finished";
    } catch (const Tarsel::Core::IOException& exception) {
      const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
      record.finish = "threw, error " + (error ? std::to_string(*error) : std::string("none"));
    }
  }
  if (std::filesystem::is_regular_file(path))
    record.content = testing_support::ReadFile(path).value_or("<none>");
  return record;
}

} // namespace write_script
