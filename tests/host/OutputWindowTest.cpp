// Window and Commit: bytes written into the stream's own buffer reach the
// file exactly as the same bytes handed to Write would.

#include <Tarsel/Core/DataOutputFile.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/TestFiles.h"
#include "WriteScript.h"

using Tarsel::ioPath;
using Tarsel::Core::DataOutputFile;
using testing_support::TemporaryDirectory;
using write_script::Way;

namespace {

constexpr std::size_t kBlock = 256 * 1024; // what the stream writes out at once
constexpr std::size_t kMaxWindow = DataOutputFile::kMaxWindow;

// Appends `times` steps of `size` bytes to the head. Repeated({3}, 6211, 100) gives 101 steps and
// 621103 bytes, which pass two block ends, at 262144 and 524288.
std::vector<std::size_t> Repeated(std::vector<std::size_t> head, std::size_t size, std::size_t times) {
  head.insert(head.end(), times, size);
  return head;
}

} // namespace

TEST(OutputWindow, ACommitTakesBytesAsWriteTakesThem) {
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;
  };
  // The sizes are chosen by where they fall against kBlock. In the fifth case the first five add
  // up to exactly kBlock, so the last 10 bytes begin a new block; in the last case two single
  // bytes fill the block and three go past it.
  const Case cases[] = {
      {"a conversion's: the mark, then chunks across block ends", Repeated({3}, 6211, 100)},
      {"the first bytes through a window too", Repeated({5000}, kMaxWindow, 10)},
      {"commits of nothing among them, the first one too", {0, 7, 0, 300, 0}},
      {"a first write that leaves less than a window before the block's end", {kBlock - 10, 6000, 6000, kMaxWindow}},
      {"windows that end right at a block's end", {16384, kMaxWindow, kMaxWindow, kMaxWindow, kBlock - 16384 - 3 * kMaxWindow, 10}},
      {"one byte at a time across a block's end", Repeated({kBlock - 2}, 1, 5)},
  };
  for (const Case& c : cases) {
    const TemporaryDirectory directory;
    const auto written = write_script::Run(directory / "written", Way::Write, c.sizes, [] {});
    const auto windowed = write_script::Run(directory / "windowed", Way::Window, c.sizes, [] {});
    // A window smaller than asked for adds a note to its step, which the Write run never has, so
    // that shows up here as well.
    EXPECT_EQ(windowed.steps, written.steps) << c.what;
    EXPECT_EQ(windowed.finish, "finished") << c.what;
    // Compared inside EXPECT_TRUE so that a failure does not print both contents, which run to
    // hundreds of kilobytes.
    EXPECT_TRUE(windowed.content == written.content) << c.what << ": the files differ";
  }
}

TEST(OutputWindow, ACommitOnAFullDeviceFailsAsAWriteDoes) {
  // The first bytes go straight to the system: a device that takes nothing
  // shows at the first commit.
  const auto written = write_script::Run("/dev/full", Way::Write, {100, 6000}, [] {});
  const auto windowed = write_script::Run("/dev/full", Way::Window, {100, 6000}, [] {});
  EXPECT_EQ(windowed.steps, written.steps);
  EXPECT_EQ(windowed.finish, written.finish);
  // Two runs that both succeeded would also be equal, so the error itself is pinned down.
  EXPECT_EQ(windowed.finish, "threw, error " + std::to_string(ENOSPC));
}

TEST(OutputWindow, RefusesMoreThanItOffersAndTakesNothingThen) {
  const TemporaryDirectory directory;
  const auto file = DataOutputFile::Create(ioPath(directory / "out"));
  ASSERT_EQ(file->Write("abc", 3), 3u);

  EXPECT_THROW(file->Window(kMaxWindow + 1), std::length_error);
  // The window may be larger than the 10 bytes asked for, and Commit is held to the size offered,
  // not to the size asked for. That is why the refused commit is window.size + 1 and not 11.
  const auto window = file->Window(10);
  ASSERT_GE(window.size, 10u);
  EXPECT_THROW(file->Commit(window.size + 1), std::length_error);
  EXPECT_EQ(file->Accepted(), 3u) << "a refused commit took bytes";

  // A Write takes the window back: its room now holds the Write's bytes.
  file->Window(10);
  // The window taken just before is never committed, so it must leave no trace in the file.
  ASSERT_EQ(file->Write("def", 3), 3u);
  EXPECT_THROW(file->Commit(1), std::length_error);
  EXPECT_EQ(file->Commit(0), 0u) << "nothing is always there to commit";

  const auto again = file->Window(2);
  again.data[0] = 'g';
  again.data[1] = 'h';
  EXPECT_EQ(file->Commit(2), 2u);
  file->Finish();
  // "abc" and "def" came by Write, "gh" by Commit; the refused commits and the unused windows
  // added nothing.
  EXPECT_EQ(testing_support::ReadFile(directory / "out"), "abcdefgh");
}

// After Finish a window is still offered, and the failure shows only at the commit: it returns 0
// and sets EBADF instead of throwing, and the accepted count stays at 3.
TEST(OutputWindow, AfterFinishACommitTakesNothing) {
  const TemporaryDirectory directory;
  const auto file = DataOutputFile::Create(ioPath(directory / "out"));
  ASSERT_EQ(file->Write("abc", 3), 3u);
  file->Finish();
  const auto window = file->Window(5);
  ASSERT_GE(window.size, 5u);
  EXPECT_EQ(file->Commit(5), 0u);
  EXPECT_EQ(file->WriteError(), EBADF);
  EXPECT_EQ(file->Accepted(), 3u);
  EXPECT_EQ(testing_support::ReadFile(directory / "out"), "abc");
}
