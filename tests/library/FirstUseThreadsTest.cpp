// Many threads make the first calls at once, in a process of their own, so
// that the tables are built while they race; ThreadSanitizer watches in CI.

#include <CharsetRecode/CharsetEncoding.h>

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
  const ScopedEnvironment language("LANGUAGE", "el_GR");
  const TemporaryDirectory directory;
  // These bytes also begin with the UTF-16LE mark FF FE, so the right answer here is UTF-32LE only
  // if the longer mark wins.
  const std::string marked = directory.Write("marked", Bytes("FF FE 00 00"));
  const std::string empty = directory.Write("empty", "");
  // After the mark come 41 00, the letter A, and the surrogate pair D83D DE00, which is U+1F600.
  // In UTF-8 they are 41 and F0 9F 98 80, after the mark EF BB BF.
  const std::string utf16 = directory.Write("utf16", Bytes("FF FE 41 00 3D D8 00 DE"));

  constexpr int kThreads = 16;
  // Each thread counts itself in and spins until the count is 0, so no call starts before all 16
  // threads are running.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the other captures outlive the
    // threads, which are joined below.
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      const bool right = CharsetEncoding::CheckForUnicode(ioPath(marked)) == "UTF-32LE" &&
                         Tarsel::Core::GetDefaultWindowsCodePageForISOLanguage("sr-Cyrl") == "1251" &&
                         CharsetEncoding::DetectCharsetEncodingImpl(ioPath(""), "") == "CP1253" &&
                         CharsetEncoding::DetectCharsetEncoding(ioPath(empty)) == "CP1253";
      // A file for each thread, so that no two write to the same output.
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
