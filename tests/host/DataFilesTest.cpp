#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Exception.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include "../support/CaughtException.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;
using Tarsel::Core::IOException;
using testing_support::CaughtIOException;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::string ReadAll(DataInputFile& file, std::uint64_t step) {
  std::string content;
  std::string buffer(step, '\0');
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
  for (std::uint64_t step : {1u, 3u, 4096u, 128u * 1024u, 200u * 1024u, 1024u * 1024u}) {
    const auto file = DataInputFile::Create(ioPath(path));
    EXPECT_EQ(ReadAll(*file, step), content) << "read in steps of " << step;
  }
}

TEST(DataInputFile, SeekMovesTheNextRead) {
  const std::string content = Pattern(300 * 1024);
  const TemporaryDirectory directory;
  const auto file = DataInputFile::Create(ioPath(directory.Write("big", content)));
  char buffer[8];

  ASSERT_EQ(file->Read(buffer, 2), 2u);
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
  file->Seek(content.size());
  EXPECT_EQ(file->Read(buffer, 8), 0u);
}

TEST(DataInputFile, RefusesMissingPathsAndDirectoriesWithTheReason) {
  const TemporaryDirectory directory;
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& refused : {Case{directory / "missing", ENOENT}, Case{directory.path(), EISDIR}}) {
    const IOException exception = CaughtIOException([&] { DataInputFile::Create(ioPath(refused.path)); });
    const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(exception);
    ASSERT_NE(description, nullptr);
    EXPECT_NE(description->find("'" + refused.path + "'"), std::string::npos) << *description;
    EXPECT_NE(description->find(std::strerror(refused.error)), std::string::npos) << *description;
    const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, refused.error);
    EXPECT_NE(boost::get_error_info<Tarsel::ErrorCallStack>(exception), nullptr);
    ASSERT_NE(boost::get_error_info<boost::throw_function>(exception), nullptr);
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
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const IOException exception = CaughtIOException([&] { DataInputFile::Create(ioPath(path)); });
  EXPECT_EQ(*boost::get_error_info<boost::errinfo_errno>(exception), EACCES);
}

TEST(DataOutputFile, CreatesAndReplacesFiles) {
  const TemporaryDirectory directory;
  const std::string path = directory.Write("out", "old content that is longer");
  {
    const auto file = DataOutputFile::Create(ioPath(path));
    EXPECT_EQ(file->Write("new", 3), 3u);
    EXPECT_EQ(file->Write("", 0), 0u);
    // Written means with the system: visible before the stream goes.
    EXPECT_EQ(ReadFile(path), "new");
  }
  EXPECT_EQ(ReadFile(path), "new");
}

TEST(DataOutputFile, RefusesADirectoryAndAMissingParent) {
  const TemporaryDirectory directory;
  for (const std::string& path : {directory.path(), directory / "no/such/dir"}) {
    const IOException exception = CaughtIOException([&] { DataOutputFile::Create(ioPath(path)); });
    EXPECT_NE(boost::get_error_info<boost::errinfo_errno>(exception), nullptr) << path;
    EXPECT_NE(boost::get_error_info<Tarsel::ErrorDescription>(exception)->find(path), std::string::npos);
  }
}

TEST(DataOutputFile, AFullDeviceGivesAShortCount) {
  const auto file = DataOutputFile::Create(ioPath("/dev/full"));
  const std::string bytes(10000, 'x');
  EXPECT_EQ(file->Write(bytes.data(), bytes.size()), 0u);
}

TEST(DataOutputFile, AFileSizeLimitGivesThePartialCount) {
  const TemporaryDirectory directory;
  const std::string path = directory / "limited";
  constexpr rlim_t kLimit = 1000;

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignored, the signal becomes EFBIG on the write past the limit.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kLimit, kLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto file = DataOutputFile::Create(ioPath(path));
    const std::string bytes(5000, 'x');
    const std::uint64_t first = file->Write(bytes.data(), bytes.size());
    const std::uint64_t second = file->Write(bytes.data(), 1);
    ::_exit(first == kLimit && second == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "Write did not report the bytes that fit under the limit";
  EXPECT_EQ(ReadFile(path), std::string(kLimit, 'x'));
}

TEST(FileIdentity, FollowsLinksToTheSameFile) {
  const TemporaryDirectory directory;
  const std::string file = directory.Write("file", "x");
  const std::string other = directory.Write("other", "x");
  ASSERT_EQ(::link(file.c_str(), (directory / "hard").c_str()), 0);
  ASSERT_EQ(::symlink(file.c_str(), (directory / "soft").c_str()), 0);

  EXPECT_TRUE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(file)));
  EXPECT_TRUE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(directory / "hard")));
  EXPECT_TRUE(Tarsel::Core::IsSameFile(ioPath(directory / "soft"), ioPath(file)));
  EXPECT_TRUE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(directory.path() + "/./file")));
  EXPECT_FALSE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(other)));
  EXPECT_FALSE(Tarsel::Core::IsSameFile(ioPath(file), ioPath(directory / "missing")));
}

TEST(DataFiles, RefuseAPathWithAZeroByteInIt) {
  // The system would read such a path only up to the zero: another file.
  const TemporaryDirectory directory;
  const std::string prefix = directory.Write("name", "kept");
  const ioPath hostile(prefix + std::string(1, '\0') + ".txt");
  for (const IOException& exception :
       {CaughtIOException([&] { DataInputFile::Create(hostile); }),
        CaughtIOException([&] { DataOutputFile::Create(hostile); })}) {
    const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, EINVAL);
  }
  EXPECT_EQ(ReadFile(prefix), "kept") << "the file the path stops at was emptied";
  EXPECT_FALSE(Tarsel::Core::IsSameFile(hostile, ioPath(prefix)));
}
