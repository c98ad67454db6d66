#include "Commands.h"

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>

#include "FailureText.h"

#if defined(__SANITIZE_THREAD__)
#define CHARSET_RECODE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CHARSET_RECODE_THREAD_SANITIZER 1
#endif
#endif

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;

namespace {

struct Answer {
  std::string value;   // the answer, when there was no failure
  std::string failure; // why there is no answer
  bool failed = false;
};

template <class Operation>
Answer Ask(Operation operation) {
  Answer answer;
  try {
    answer.value = operation();
  } catch (const std::exception& failure) {
    answer.failed = true;
    answer.failure = FailureText(failure);
  }
  return answer;
}

// Prints one line per argument in the order given; failures go to standard
// error, the other lines are still printed.
int Report(const std::vector<std::string>& arguments, const std::vector<Answer>& answers, const char* none) {
  int status = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (answers[i].failed) {
      std::cout.flush();
      std::cerr << "charset-recode: " << arguments[i] << ": " << answers[i].failure << '\n';
      status = 1;
    } else {
      std::cout << arguments[i] << ": " << (answers[i].value.empty() ? none : answers[i].value) << '\n';
    }
  }
  return status;
}

} // namespace

int Detect(const std::vector<std::string>& files, unsigned threads) {
  std::vector<Answer> answers(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&](bool helper) {
    // Threads of one process share one table of open files, and the kernel
    // serialises every open and close on its lock: a helper takes a table of
    // its own, and the files it opens are closed before it ends.
#if defined(__linux__) && !defined(CHARSET_RECODE_THREAD_SANITIZER)
    if (helper)
      ::unshare(CLONE_FILES);
#else
    // ThreadSanitizer tracks descriptors by number across the whole process
    // and would take two tables' descriptor 3 for one.
    (void)helper;
#endif
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();)
      answers[i] = Ask([&] { return CharsetEncoding::DetectCharsetEncoding(ioPath(files[i])); });
  };
  const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(files.size())));
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < count; ++t)
    workers.emplace_back(work, true);
  work(false);
  for (std::thread& worker : workers)
    worker.join();
  return Report(files, answers, "unknown");
}

int CheckMarks(const std::vector<std::string>& files) {
  std::vector<Answer> answers;
  for (const std::string& file : files)
    answers.push_back(Ask([&] { return CharsetEncoding::CheckForUnicode(ioPath(file)); }));
  return Report(files, answers, "none");
}

int CodePages(const std::vector<std::string>& tags) {
  std::vector<Answer> answers;
  for (const std::string& tag : tags)
    answers.push_back(Ask([&] { return Tarsel::Core::GetDefaultWindowsCodePageForISOLanguage(tag); }));
  return Report(tags, answers, "unknown");
}

int Fallback() {
  const std::string answer = CharsetEncoding::DetectCharsetEncodingImpl(ioPath(""), "");
  std::cout << (answer.empty() ? "unknown" : answer) << '\n';
  return 0;
}

int ToUtf8(const std::string& input, const std::string& output) {
  try {
    CharsetEncoding::Utf8FromUtf16(ioPath(input), ioPath(output));
    return 0;
  } catch (const Tarsel::Core::InvalidUtf16Sequence& invalid) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "%04X", invalid.utf16_word());
    std::cerr << "charset-recode: " << input << ": invalid UTF-16 unit 0x" << unit << " at byte "
              << invalid.byte_offset() << "; " << output << " holds the text before byte " << invalid.converted_bytes()
              << '\n';
  } catch (const std::exception& failure) {
    std::cerr << "charset-recode: " << input << ": " << FailureText(failure) << '\n';
  }
  return 1;
}

} // namespace charset_recode
