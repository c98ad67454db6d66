// Failures of the system that only show late: in a write of the buffer, or
// at close. Built against the host layer's streams with system calls that
// fail on demand.

#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Exception.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include "../../support/CaughtException.h"
#include "../../support/TestFiles.h"
#include "FaultySystemCalls.h"

using Tarsel::ioPath;
using Tarsel::Core::DataOutputFile;
using Tarsel::Core::IOException;
using testing_support::CaughtIOException;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

struct Inject {
  explicit Inject(const fault_injection::Faults& faults) { fault_injection::Inject(faults); }
  ~Inject() { fault_injection::Inject({}); }
};

} // namespace

TEST(OutputFaults, FinishReportsEachLateFailureWithItsReason) {
  struct Case {
    const char* what;
    fault_injection::Faults faults;
    std::size_t kept; // bytes in the file afterwards
  };
  const Case cases[] = {
      {"a deferred write error at close", {EIO, 0, 0}, 20},
      {"a full disk as the buffer is written out", {0, ENOSPC, 3}, 13},
      {"a quota as the buffer is written out", {0, EDQUOT, 0}, 10},
  };
  const TemporaryDirectory directory;
  const std::string path = directory / "out";
  for (const Case& c : cases) {
    const auto file = DataOutputFile::Create(ioPath(path));
    ASSERT_EQ(file->Write("0123456789", 10), 10u); // straight to the system
    ASSERT_EQ(file->Write("abcdefghij", 10), 10u); // into the buffer
    const Inject inject(c.faults);
    const IOException exception = CaughtIOException([&] { file->Finish(); });
    const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
    ASSERT_NE(error, nullptr) << c.what;
    EXPECT_EQ(*error, c.faults.closeError + c.faults.writeError) << c.what;
    EXPECT_EQ(*boost::get_error_info<Tarsel::ErrorDescription>(exception), "Write '" + path + "' failed") << c.what;
    EXPECT_NE(boost::get_error_info<Tarsel::ErrorCallStack>(exception), nullptr) << c.what;
    EXPECT_NE(boost::get_error_info<boost::throw_line>(exception), nullptr) << c.what;
    EXPECT_EQ(ReadFile(path)->size(), c.kept) << c.what;
  }
}

TEST(OutputFaults, AnInterruptedWriteIsRepeated) {
  const TemporaryDirectory directory;
  const std::string path = directory / "out";
  const auto file = DataOutputFile::Create(ioPath(path));
  const Inject inject({0, EINTR, 0});
  ASSERT_EQ(file->Write("first", 5), 5u);
  ASSERT_EQ(file->Write(" second", 7), 7u);
  EXPECT_NO_THROW(file->Finish());
  EXPECT_EQ(ReadFile(path), "first second");
}

TEST(OutputFaults, ReleasingAStreamThatFailsAtCloseThrowsNothing) {
  const TemporaryDirectory directory;
  const std::string path = directory / "out";
  {
    const auto file = DataOutputFile::Create(ioPath(path));
    ASSERT_EQ(file->Write("first", 5), 5u);
    ASSERT_EQ(file->Write(" second", 7), 7u);
    fault_injection::Inject({EIO, 0, 0});
  }
  fault_injection::Inject({});
  EXPECT_EQ(ReadFile(path), "first second") << "the buffer was not written out on release";
}
