// Many threads make the first calls at once, in a process of their own, so
// that the tables are built while they race; ThreadSanitizer watches in CI.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/charsetrecode.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using testing_support::Bytes;
using testing_support::ScopedEnvironment;
using testing_support::TemporaryDirectory;

TEST(FirstUse, ManyThreadsAtOnceGetTheRightAnswers) {
  // Set before any thread starts and kept until all are joined, since the threads' fallback
  // answers, CP1253 for Greek, depend on it.
  const ScopedEnvironment language("LANGUAGE", "el_GR");
  const TemporaryDirectory directory;
  // The first two bytes alone are also the UTF-16LE mark, so the right answer needs all four.
  const std::string marked = directory.Write("marked", Bytes("FF FE 00 00"));
  const std::string empty = directory.Write("empty", "");
  // After the mark come "A" and the surrogate pair D83D DE00, which is U+1F600; in UTF-8 that is
  // 41 and F0 9F 98 80, behind the mark EF BB BF.
  const std::string utf16 = directory.Write("utf16", Bytes("FF FE 41 00 3D D8 00 DE"));

  constexpr int kThreads = 16;
  // A starting gate: each thread takes one off and spins until the count is 0, so none calls the
  // library before all sixteen are running.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      const bool right = CharsetEncoding::CheckForUnicode(ioPath(marked)) == "UTF-32LE" &&
                         Tarsel::Core::GetDefaultWindowsCodePageForISOLanguage("sr-Cyrl") == "1251" &&
                         CharsetEncoding::DetectCharsetEncodingImpl(ioPath(""), "") == "CP1253" &&
                         CharsetEncoding::DetectCharsetEncoding(ioPath(empty)) == "CP1253";
      // Each thread writes a file of its own, named by t, which is captured by value because the
      // loop goes on changing it.
      const std::string out = directory / ("out" + std::to_string(t));
      CharsetEncoding::Utf8FromUtf16(ioPath(utf16), ioPath(out));
      if (!right || testing_support::ReadFile(out) != Bytes("EF BB BF 41 F0 9F 98 80"))
        wrong.fetch_add(1);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The C interface from many threads at once, each with its own handles:
// the same decisions and conversions as from one.
TEST(FirstUse, ManyThreadsAtOnceUseTheCInterface) {
  const TemporaryDirectory directory;
  // KOI8-R text whose first six bytes, F0 D2 C9 D7 C5 D4, are "Привет", the word the converted
  // buffer must begin with.
  const std::string koi8 = Bytes("F0 D2 C9 D7 C5 D4 2C 20 CD C9 D2 21 20 FC D4 CF 20 D4 C5 CB D3 D4 20 CE C1 20 D2 D5 "
                                 "D3 D3 CB CF CD 20 D1 DA D9 CB C5 2E");
  const std::string file = directory.Write("koi8", koi8);
  constexpr int kThreads = 16;
  std::atomic<int> waiting{kThreads};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      charsetrecode_decision* decision = nullptr;
      // The charset's name is compared before the decision is freed.
      bool right = charsetrecode_decide_file(file.c_str(), &decision, nullptr) == CHARSETRECODE_OK &&
                   std::string(charsetrecode_decision_charset(decision)) == "KOI8-R";
      charsetrecode_decision_free(decision);
      char* utf8 = nullptr;
      size_t size = 0;
      // Once a check has failed, && skips the later calls, leaving utf8 null and size 0.
      right = right && charsetrecode_convert_buffer(koi8.data(), koi8.size(), nullptr, nullptr, 0, &utf8, &size,
                                                    nullptr, nullptr) == CHARSETRECODE_OK &&
              std::string(utf8, size).rfind("\u041f\u0440\u0438\u0432\u0435\u0442", 0) == 0;
      charsetrecode_free(utf8);
      const std::string out = directory / ("c-out" + std::to_string(t));
      charsetrecode_error* error = nullptr;
      right = right &&
              charsetrecode_convert_file(file.c_str(), out.c_str(), "KOI8-R", "WINDOWS-1252", 0, nullptr, &error) ==
                  CHARSETRECODE_ERROR_UNREPRESENTABLE &&
              std::string(charsetrecode_error_message(error)).find("(U+041F) at line 1, byte 0") != std::string::npos;
      charsetrecode_error_free(error);
      if (!right)
        wrong.fetch_add(1);
    });
  }
  // The threads use the locals above by reference, so they must end before those are destroyed.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
