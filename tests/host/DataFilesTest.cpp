/*
 * Checks the file streams against real files, pipes and devices: what Read, Peek and Seek deliver
 * on the input side, what Write, Finish and Empty leave on the output side, and when two paths or
 * streams count as the same file. Content comes from Pattern, goes through a stream in steps of
 * several sizes, and is read back with ReadAll or ReadFile and compared byte for byte. Failures to
 * open, seek or finish are expected as an IOException carrying an errno; a failed Write instead
 * gives a short count, keeps its reason in WriteError, and Finish throws it later.
 */
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Exception.h>

#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include "../support/CaughtException.h"
#include "../support/ChildProcess.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;
using Tarsel::Core::IOException;
using testing_support::CaughtIOException;
using testing_support::ReadFile;
using testing_support::ReportUnderFileSizeLimit;
using testing_support::TemporaryDirectory;

namespace {

// Bytes that give away a block delivered twice, dropped or out of place. With i * 7 alone the
// content would repeat every 256 bytes; i / 251 shifts it slowly, so byte 0 is 0 but byte 256 is
// (1792 + 1) & 0xFF = 1, and byte 131072 is 10.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Reads from the stream's present position to its end, so after a Seek or an earlier Read it
// returns only the rest. A count of 0 ends the loop; a short count does not.
std::string ReadAll(DataInputFile& file, std::uint64_t step) {
  std::string content;
  std::string buffer(step, '\0');
  // Only the first `got` bytes are appended, since the last read is usually short and leaves bytes
  // of the previous one behind it in the buffer.
  while (const std::uint64_t got = file.Read(buffer.data(), step))
    content.append(buffer, 0, got);
  return content;
}

} // namespace

TEST(DataInputFile, ReadsShortAndEmptyFiles) {
  const TemporaryDirectory directory;
  char buffer[16];

  const auto empty = DataInputFile::Create(ioPath(directory.Write("empty", "")));
  EXPECT_EQ(empty->Read(buffer, sizeof buffer), 0u);
  // The end of the file has to hold: asking again gives 0 once more, not an error.
  EXPECT_EQ(empty->Read(buffer, sizeof buffer), 0u);

  const auto brief = DataInputFile::Create(ioPath(directory.Write("short", "abc")));
  EXPECT_EQ(brief->Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  EXPECT_EQ(brief->Read(buffer, sizeof buffer), 1u) << "the count at the end is what was left";
  EXPECT_EQ(buffer[0], 'c');
  EXPECT_EQ(brief->Read(buffer, sizeof buffer), 0u);
}

TEST(DataInputFile, DeliversTheWholeFileWhateverTheReadSizes) {
  // Larger than the read-ahead buffer, read in steps that straddle it.
  const std::string content = Pattern(3 * 128 * 1024 + 77);
  const TemporaryDirectory directory;
  const std::string path = directory.Write("big", content);
  // A step of 3 does not divide 128 KiB, so one read takes bytes 131070 to 131072, across that
  // border; 200 KiB asks for more than the buffer holds, and 1 MiB for more than the whole file.
  for (std::uint64_t step : {1u, 3u, 4096u, 128u * 1024u, 200u * 1024u, 1024u * 1024u}) {
    const auto file = DataInputFile::Create(ioPath(path));
    EXPECT_EQ(ReadAll(*file, step), content) << "read in steps of " << step;
  }
}

// A file read ahead in a buffer of its size at opening: what was added
// after is delivered too, peeked or read, in steps on either side of it.
TEST(DataInputFile, DeliversWhatAFileGrewByAfterItWasOpened) {
  const std::string first = Pattern(1000);
  // Starting 7 bytes into the pattern makes the added part begin with 49 where the file begins
  // with 0, so a stream that went back to the start instead of going on would be noticed.
  const std::string added = Pattern(300 * 1024).substr(7);
  const TemporaryDirectory directory;
  for (const std::uint64_t step : {std::uint64_t{3}, std::uint64_t{4096}, std::uint64_t{100 * 1024}}) {
    for (const bool peekFirst : {false, true}) {
      // Written anew in each round, because the round before left the file grown.
      const std::string path = directory.Write("growing", first);
      const auto file = DataInputFile::Create(ioPath(path));
      // The temporary stream is closed at the end of this statement, so the added bytes are in the
      // file before the first read or peek.
      std::ofstream(path, std::ios::binary | std::ios::app) << added;
      if (peekFirst) {
        // The peek reaches past the size at opening: 1000 old bytes and 69000 added ones. The full
        // read below must still deliver them.
        EXPECT_EQ(file->Peek(70000), (first + added).substr(0, 70000));
      }
      EXPECT_EQ(ReadAll(*file, step), first + added) << "read in steps of " << step;
    }
  }
}

TEST(DataInputFile, SeekMovesTheNextRead) {
  const std::string content = Pattern(300 * 1024);
  const TemporaryDirectory directory;
  const auto file = DataInputFile::Create(ioPath(directory.Write("big", content)));
  char buffer[8];

  ASSERT_EQ(file->Read(buffer, 2), 2u);
  // Going back after a first short read: the next read has to start at byte 0, not at byte 2.
  file->Seek(0);
  ASSERT_EQ(file->Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), content.substr(0, 4));
  ASSERT_EQ(file->Read(buffer, 4), 4u); // now through the read-ahead buffer
  file->Seek(2);                         // inside what it holds
  ASSERT_EQ(file->Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), content.substr(2, 4));
  file->Seek(250 * 1024); // beyond it
  ASSERT_EQ(file->Read(buffer, 8), 8u);
  EXPECT_EQ(std::string(buffer, 8), content.substr(250 * 1024, 8));
  // Seeking to the very end is allowed and simply leaves nothing to read.
  file->Seek(content.size());
  EXPECT_EQ(file->Read(buffer, 8), 0u);
}

// A missing path fails when it is opened, but POSIX lets a directory be opened for reading, so
// Create has to find that out itself rather than leave it to the first Read.
TEST(DataInputFile, RefusesMissingPathsAndDirectoriesWithTheReason) {
  const TemporaryDirectory directory;
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& refused : {Case{directory / "missing", ENOENT}, Case{directory.path(), EISDIR}}) {
    const IOException exception = CaughtIOException([&] { DataInputFile::Create(ioPath(refused.path)); });
    const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(exception);
    // get_error_info gives a null pointer when the exception lacks that detail, so the test stops
    // here before the pointer is used.
    ASSERT_NE(description, nullptr);
    EXPECT_NE(description->find("'" + refused.path + "'"), std::string::npos) << *description;
    EXPECT_NE(description->find(std::strerror(refused.error)), std::string::npos) << *description;
    const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, refused.error);
    EXPECT_NE(boost::get_error_info<Tarsel::ErrorCallStack>(exception), nullptr);
    ASSERT_NE(boost::get_error_info<boost::throw_function>(exception), nullptr);
    // The throw must come from a source path holding "host/io/"; moving the throwing code to
    // another folder breaks this expectation.
    EXPECT_NE(std::string(*boost::get_error_info<boost::throw_file>(exception)).find("host/io/"),
              std::string::npos);
    EXPECT_GT(*boost::get_error_info<boost::throw_line>(exception), 0);
  }
}

TEST(DataInputFile, RefusesAFileWithoutReadPermission) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads every file";
  const TemporaryDirectory directory;
  const std::string path = directory.Write("locked", "secret");
  // Mode 0 takes read permission from the owner too, while root would pass the check regardless,
  // hence the skip above.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const IOException exception = CaughtIOException([&] { DataInputFile::Create(ioPath(path)); });
  EXPECT_EQ(*boost::get_error_info<boost::errinfo_errno>(exception), EACCES);
}

// Create cuts an existing file to nothing: were the 26 old bytes kept, their tail would show after
// the 12 new ones. The inner block ends the stream's life without a Finish, so its release alone
// must write out what is still buffered.
TEST(DataOutputFile, CreatesAndReplacesFiles) {
  const TemporaryDirectory directory;
  const std::string path = directory.Write("out", "old content that is longer");
  {
    const auto file = DataOutputFile::Create(ioPath(path));
    EXPECT_EQ(file->Write("new", 3), 3u);
    // The first write goes straight to the system.
    EXPECT_EQ(ReadFile(path), "new");
    // A count of 0 is right for an empty write and must not mark the stream as failed; the next
    // write still takes all 9 bytes.
    EXPECT_EQ(file->Write("", 0), 0u);
    EXPECT_EQ(file->Write(" and more", 9), 9u);
  }
  EXPECT_EQ(ReadFile(path), "new and more") << "releasing the stream did not write out its buffer";
}

TEST(DataOutputFile, FinishWritesOutEveryBlockAndCloses) {
  const TemporaryDirectory directory;
  const std::string path = directory / "out";
  // Small writes, one larger than the buffer, and the buffer's edges.
  const std::string content = Pattern(3 * 256 * 1024 + 12345);
  // The first three steps add up to exactly 262144 bytes, the fourth is a full 256 KiB, and the
  // fifth is cut by std::min from 307200 to the 274489 bytes left of 798777, still more than 256
  // KiB.
  const std::uint64_t steps[] = {1, 4096, 256 * 1024 - 4097, 256 * 1024, 300 * 1024, 7};
  const auto file = DataOutputFile::Create(ioPath(path));
  std::uint64_t at = 0;
  for (std::size_t i = 0; at < content.size(); ++i) {
    const std::uint64_t step = std::min<std::uint64_t>(steps[i % std::size(steps)], content.size() - at);
    ASSERT_EQ(file->Write(content.data() + at, step), step);
    at += step;
  }
  file->Finish();
  // Compared inside EXPECT_TRUE, so a mismatch prints the message and not two strings of some 780
  // KiB.
  EXPECT_TRUE(ReadFile(path) == content) << "the file differs from what was written";
  // Has to be asked before the late write below, which sets the error to EBADF.
  EXPECT_EQ(file->WriteError(), 0);
  EXPECT_NO_THROW(file->Finish()) << "a second Finish has nothing to report";
  EXPECT_EQ(file->Write("x", 1), 0u) << "a finished stream took more bytes";
  EXPECT_EQ(file->WriteError(), EBADF);
}

// Open, unlike Create, leaves the content alone until Empty is called, so a caller can first
// compare Identity with its input and avoid destroying the file it reads from.
TEST(DataOutputFile, OpenKeepsTheContentUntilEmptied) {
  const TemporaryDirectory directory;
  const std::string path = directory.Write("out", "kept until emptied");
  const std::string other = directory.Write("other", "x");
  ASSERT_EQ(::link(path.c_str(), (directory / "hard").c_str()), 0);
  const auto reader = DataInputFile::Create(ioPath(directory / "hard"));
  const auto file = DataOutputFile::Open(ioPath(path));
  EXPECT_EQ(ReadFile(path), "kept until emptied");
  EXPECT_TRUE(file->Identity() == reader->Identity()) << "a hard link is the same file";
  EXPECT_TRUE(DataOutputFile::Open(ioPath(other))->Identity() != reader->Identity());
  file->Empty();
  EXPECT_EQ(ReadFile(path), "");
  // After Empty, writing starts at the beginning of the file, so the result is just these 3 bytes.
  ASSERT_EQ(file->Write("new", 3), 3u);
  file->Finish();
  EXPECT_EQ(ReadFile(path), "new");
  // A device has nothing to cut.
  EXPECT_NO_THROW(DataOutputFile::Open(ioPath("/dev/null"))->Empty());
}

TEST(DataOutputFile, RefusesADirectoryAndAMissingParent) {
  const TemporaryDirectory directory;
  for (const std::string& path : {directory.path(), directory / "no/such/dir"}) {
    const IOException exception = CaughtIOException([&] { DataOutputFile::Create(ioPath(path)); });
    // Which errno it is does not matter here, only that one is attached and that the description
    // names the path.
    EXPECT_NE(boost::get_error_info<boost::errinfo_errno>(exception), nullptr) << path;
    EXPECT_NE(boost::get_error_info<Tarsel::ErrorDescription>(exception)->find(path), std::string::npos);
  }
}

// On Linux, /dev/full opens normally and refuses every write with ENOSPC. The first write bypasses
// the buffer, so the failure shows in its count at once; from then on the stream stays failed, and
// Finish throws the reason kept.
TEST(DataOutputFile, AFullDeviceGivesAShortCountAndFinishTheReason) {
  const auto file = DataOutputFile::Create(ioPath("/dev/full"));
  const std::string bytes(10000, 'x');
  EXPECT_EQ(file->Write(bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(file->WriteError(), ENOSPC);
  EXPECT_EQ(file->Write(bytes.data(), 1), 0u) << "a failed stream took more bytes";
  const IOException exception = CaughtIOException([&] { file->Finish(); });
  EXPECT_EQ(*boost::get_error_info<Tarsel::ErrorDescription>(exception), "Write '/dev/full' failed");
  EXPECT_EQ(*boost::get_error_info<boost::errinfo_errno>(exception), ENOSPC);
  EXPECT_NE(boost::get_error_info<Tarsel::ErrorCallStack>(exception), nullptr);
  EXPECT_NE(boost::get_error_info<boost::throw_function>(exception), nullptr);
}

TEST(DataOutputFile, AFileSizeLimitGivesThePartialCount) {
  const TemporaryDirectory directory;
  const std::string path = directory / "limited";
  constexpr rlim_t kLimit = 1000;
  const std::string report = ReportUnderFileSizeLimit(kLimit, [&] {
    const auto file = DataOutputFile::Create(ioPath(path));
    const std::string bytes(5000, 'x');
    // The system takes the 1000 bytes that fit and reports no error for that; only a further
    // attempt fails with EFBIG. Write therefore has to return 1000, not 0 and not 5000.
    const std::uint64_t first = file->Write(bytes.data(), bytes.size());
    const std::uint64_t second = file->Write(bytes.data(), 1);
    return std::to_string(first) + " " + std::to_string(second) + " " + std::strerror(file->WriteError());
  });
  EXPECT_EQ(report, "1000 0 " + std::string(std::strerror(EFBIG)))
      << "Write did not report the bytes that fit under the limit, and why";
  EXPECT_EQ(ReadFile(path), std::string(kLimit, 'x'));
}

// Data accepted into the buffer can still fail to reach the file, so a full count from Write is no
// proof of success; only Finish tells.
TEST(DataOutputFile, AFailureWhileWritingOutTheBufferShowsInFinish) {
  const TemporaryDirectory directory;
  const std::string path = directory / "limited";
  constexpr rlim_t kLimit = 1000;
  // The return type is spelled out because the lambda returns a string literal in one place and a
  // std::string in the other, which deduction would reject.
  const std::string report = ReportUnderFileSizeLimit(kLimit, [&]() -> std::string {
    const auto file = DataOutputFile::Create(ioPath(path));
    const std::string bytes(5000, 'x');
    // Both fit: the first under the limit, the second in the buffer.
    if (file->Write(bytes.data(), 10) != 10 || file->Write(bytes.data(), 5000) != 5000)
      return "a write was refused";
    const IOException exception = CaughtIOException([&] { file->Finish(); });
    return *boost::get_error_info<Tarsel::ErrorDescription>(exception) + ": " +
           std::strerror(*boost::get_error_info<boost::errinfo_errno>(exception));
  });
  EXPECT_EQ(report, "Write '" + path + "' failed: " + std::strerror(EFBIG));
  // The 10 bytes of the first write and the 990 of the buffer that still fit under the limit.
  EXPECT_EQ(ReadFile(path), std::string(kLimit, 'x'));
}

TEST(FileIdentity, FollowsLinksToTheSameFile) {
  const TemporaryDirectory directory;
  const std::string file = directory.Write("file", "x");
  // The same content as `file` on purpose: identity is about the file, not its bytes.
  const std::string other = directory.Write("other", "x");
  ASSERT_EQ(::link(file.c_str(), (directory / "hard").c_str()), 0);
  ASSERT_EQ(::symlink(file.c_str(), (directory / "soft").c_str()), 0);

  EXPECT_TRUE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(file)));
  EXPECT_TRUE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(directory / "hard")));
  EXPECT_TRUE(Tarsel::Core::IsSameFile(ioPath(directory / "soft"), ioPath(file)));
  EXPECT_TRUE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(directory.path() + "/./file")));
  EXPECT_FALSE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(other)));
  // A path that does not exist equals nothing and gives false, not an exception.
  EXPECT_FALSE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(directory / "missing")));
}

TEST(DataFiles, RefuseAPathWithAZeroByteInIt) {
  // The system would read such a path only up to the zero: another file.
  const TemporaryDirectory directory;
  const std::string prefix = directory.Write("name", "kept");
  // The zero is added as a counted string, since the literal "\0" would be taken as empty and add
  // nothing.
  const ioPath hostile(prefix + std::string(1, '\0') + ".txt");
  for (const IOException& exception :
       {CaughtIOException([&] { DataInputFile::Create(hostile); }),
        CaughtIOException([&] { DataOutputFile::Create(hostile); })}) {
    const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, EINVAL);
  }
  // Create empties what it opens, so a path cut at the zero would have cost this file its content.
  EXPECT_EQ(ReadFile(prefix), "kept") << "the file the path stops at was emptied";
  EXPECT_FALSE(Tarsel::Core::IsSameFile(hostile, ioPath(prefix)));
}

TEST(DataInputFile, PeekShowsWhatTheNextReadsDeliver) {
  const std::string content = Pattern(300 * 1024);
  const TemporaryDirectory directory;
  const std::string path = directory.Write("big", content);
  const auto file = DataInputFile::Create(ioPath(path));
  EXPECT_EQ(file->Peek(4), content.substr(0, 4));
  // 200 KiB is more than the 128 KiB read ahead, so a peek must be able to hold more than the
  // usual buffer.
  EXPECT_EQ(file->Peek(200 * 1024), content.substr(0, 200 * 1024)) << "a longer look sees the same start";
  char buffer[8];
  ASSERT_EQ(file->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), content.substr(0, 3));
  ASSERT_EQ(file->Read(buffer, 8), 8u); // now through the read-ahead buffer
  // 3 and 8 bytes have been read, so the next one is byte 11; the peek must not move that
  // position.
  EXPECT_EQ(file->Peek(5), content.substr(11, 5));
  EXPECT_EQ(ReadAll(*file, 4096), content.substr(11)) << "peeking lost or repeated bytes";
  EXPECT_EQ(file->Peek(10), "") << "past the end";
  // Having reached the end does not stick: after a Seek, peeking works again.
  file->Seek(2);
  EXPECT_EQ(file->Peek(3), content.substr(2, 3));
}

TEST(DataInputFile, PeeksAndReadsAPipeOnce) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string content = "a pipe can be read only once";
  // These 28 bytes fit into the pipe, so the write does not block although nobody reads yet. The
  // write end is then closed, as ReadAll would otherwise wait forever for the end of the data.
  ASSERT_EQ(::write(ends[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(ends[1]);
  const auto stream = DataInputFile::FromDescriptor(ends[0], ioPath("-"));
  ::close(ends[0]); // the stream has a descriptor of its own
  EXPECT_EQ(stream->Peek(6), "a pipe");
  // The peek already took bytes out of the pipe, so the stream must hand them out from memory,
  // here in steps that split them, before it reads on.
  EXPECT_EQ(ReadAll(*stream, 5), content);
  const IOException exception = CaughtIOException([&] { stream->Seek(0); });
  EXPECT_EQ(*boost::get_error_info<boost::errinfo_errno>(exception), ESPIPE);
}

// A hole is told where it begins, and zeros written are data; the stream
// stays where it was.
TEST(DataInputFile, TellsWhereTheDataEndsAtAHole) {
  const TemporaryDirectory directory;
  const std::string sparse = directory.Write("sparse", std::string(8192, 'a'));
  // Lengthening the file to 1 MiB without writing leaves a hole from byte 8192 on, where the file
  // system supports holes.
  ASSERT_EQ(::truncate(sparse.c_str(), 1 << 20), 0);
  const std::string zeros = directory.Write("zeros", std::string(8192, 'a') + std::string(1 << 16, '\0'));
  const auto holed = DataInputFile::Create(ioPath(sparse));
  // A file system without holes reports the whole file as data, up to its size, and the rest of
  // the test would mean nothing there.
  if (holed->DataEndFrom(0) == (1u << 20))
    GTEST_SKIP() << "this file system tells no holes";
  char first[4];
  ASSERT_EQ(holed->Read(first, 4), 4u);
  EXPECT_EQ(holed->DataEndFrom(0), 8192u);
  EXPECT_EQ(holed->DataEndFrom(100), 8192u);
  // Asked from within the hole, the answer is the position asked about: no data follows it
  // directly.
  EXPECT_EQ(holed->DataEndFrom(8192), 8192u);
  // Had a query left the stream at the hole, this read would give zeros instead of letters.
  ASSERT_EQ(holed->Read(first, 4), 4u);
  EXPECT_EQ(std::string(first, 4), "aaaa");
  EXPECT_EQ(DataInputFile::Create(ioPath(zeros))->DataEndFrom(0), 8192u + (1u << 16));
}
