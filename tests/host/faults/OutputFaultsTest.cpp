// Failures of the system that only show late: in a write of the buffer, or
// at close. Built against the host layer's streams with system calls that
// fail on demand.

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Exception.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include "../../support/CaughtException.h"
#include "../../support/TestFiles.h"
#include "../WriteScript.h"
#include "FaultySystemCalls.h"

using Tarsel::ioPath;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;
using Tarsel::Core::IOException;
using testing_support::CaughtIOException;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

// Ties the faults and the pause hook to a scope, so a test that returns early at a failed ASSERT
// leaves neither to the next test. A guard declared after a stream is destroyed before it, so that
// stream's release then runs without faults.
struct Inject {
  explicit Inject(const fault_injection::Faults& faults) { fault_injection::Inject(faults); }
  ~Inject() {
    fault_injection::Inject({});
    fault_injection::BeforeReplacing({});
  }
};

} // namespace

// The faults go in after both writes have succeeded, so Finish is the first call that can meet
// them, and its exception has to carry the errno, the path and the place of the throw.
TEST(OutputFaults, FinishReportsEachLateFailureWithItsReason) {
  struct Case {
    const char* what;
    fault_injection::Faults faults;
    std::size_t kept; // bytes in the file afterwards
  };
  // The braces fill closeError, writeError and writeAfter in that order. The first ten bytes are
  // in the file before the fault, so ENOSPC after 3 more bytes leaves 10 + 3 = 13, EDQUOT at once
  // leaves 10, and an error at close comes when the whole 20 are written.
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
    // Each case sets one of the two errors and leaves the other 0, so the sum is the errno
    // expected, such as 0 + ENOSPC.
    EXPECT_EQ(*error, c.faults.closeError + c.faults.writeError) << c.what;
    EXPECT_EQ(*boost::get_error_info<Tarsel::ErrorDescription>(exception), "Write '" + path + "' failed") << c.what;
    EXPECT_NE(boost::get_error_info<Tarsel::ErrorCallStack>(exception), nullptr) << c.what;
    EXPECT_NE(boost::get_error_info<boost::throw_line>(exception), nullptr) << c.what;
    EXPECT_EQ(ReadFile(path)->size(), c.kept) << c.what;
  }
}

// The injected EINTR strikes once and takes no bytes. Repeating the call therefore writes each
// byte once; giving up would lose text, and the comparison at the end would show it.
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

// The stream goes out of scope without Finish, so its destructor has to write the buffer and
// close. An exception leaving a destructor would normally end the process, so the close error has
// to be swallowed there.
TEST(OutputFaults, ReleasingAStreamThatFailsAtCloseThrowsNothing) {
  const TemporaryDirectory directory;
  const std::string path = directory / "out";
  {
    const auto file = DataOutputFile::Create(ioPath(path));
    ASSERT_EQ(file->Write("first", 5), 5u);
    ASSERT_EQ(file->Write(" second", 7), 7u);
    // Injected directly and not through the guard: a guard declared here would be destroyed before
    // the stream, and the fault would be gone when the stream closes.
    fault_injection::Inject({EIO, 0, 0});
  }
  fault_injection::Inject({});
  EXPECT_EQ(ReadFile(path), "first second") << "the buffer was not written out on release";
}

TEST(OutputFaults, WithoutNamelessFilesTheNewFileHasAHiddenPrivateNameOfItsOwn) {
  const TemporaryDirectory directory;
  // 255 bytes is the longest file name common Linux file systems take, so a temporary name made by
  // adding to the target's name would be refused.
  const std::string target = directory.Write(std::string(255, 't'), "old");
  fault_injection::Faults noTemporaryFiles;
  noTemporaryFiles.temporaryFileError = EOPNOTSUPP;
  // Declared outside the inner block, so that both new files below are created without O_TMPFILE.
  const Inject inject(noTemporaryFiles);
  {
    const auto file = DataOutputFile::CreateBeside(ioPath(target));
    const std::filesystem::path temporary = file->TemporaryPath().utf8string();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.parent_path(), directory.path());
    // rfind with position 0 can match at the start alone, which makes this a test for the prefix.
    EXPECT_EQ(temporary.filename().string().rfind(".charset-recode.", 0), 0u) << temporary;
    struct stat status {};
    ASSERT_EQ(::lstat(temporary.c_str(), &status), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions with the setuid,
    // setgid and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "readable by others while it is written";
  }
  // The stream was released without ReplaceTarget, so its named file has to be gone and the target
  // is the one entry left.
  EXPECT_EQ(directory.Entries(), 1u) << "the named new file was left behind";
  const auto file = DataOutputFile::CreateBeside(ioPath(target));
  ASSERT_EQ(file->Write("new", 3), 3u);
  file->ReplaceTarget();
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(directory.Entries(), 1u);
}

TEST(OutputFaults, DurableMeansTheFileThenItsFolderSynced) {
  for (const bool durable : {true, false}) {
    const TemporaryDirectory directory;
    const std::string target = directory.Write("target", "old");
    // Injects no fault, but starts the call counts afresh for this round.
    const Inject inject({});
    const auto file = DataOutputFile::CreateBeside(ioPath(target));
    ASSERT_EQ(file->Write("new", 3), 3u);
    file->ReplaceTarget(durable);
    // Two syncs are one for the file and one for its folder, which holds the new name.
    EXPECT_EQ(fault_injection::CallCounts().fsyncs, durable ? 2 : 0) << (durable ? "durable" : "not durable");
    EXPECT_EQ(ReadFile(target), "new");
  }
}

// Both errors concern the new file's data, so they have to surface before the rename. Once the
// names had changed, the old text could no longer be kept.
TEST(OutputFaults, ADataErrorFoundBySyncOrCloseLeavesTheTargetAsItWas) {
  fault_injection::Faults sync;
  sync.fsyncError = EIO;
  fault_injection::Faults close;
  close.closeError = EIO;
  for (const fault_injection::Faults& faults : {sync, close}) {
    const TemporaryDirectory directory;
    const std::string target = directory.Write("target", "old");
    const auto file = DataOutputFile::CreateBeside(ioPath(target));
    ASSERT_EQ(file->Write("new", 3), 3u);
    const Inject inject(faults);
    const IOException exception = CaughtIOException([&] { file->ReplaceTarget(); });
    EXPECT_EQ(*boost::get_error_info<Tarsel::ErrorDescription>(exception), "Write '" + target + "' failed");
    EXPECT_EQ(*boost::get_error_info<boost::errinfo_errno>(exception), EIO);
    // Refused renames and exchanges are counted too, so 0 shows that none was even tried.
    EXPECT_EQ(fault_injection::CallCounts().renames, 0);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(directory.Entries(), 1u);
  }
}

// The moment before the step that puts the new file in place is the one
// the seam pauses at: what changes there is seen after the exchange, and
// traded back; without an exchange, the check just before the rename sees it.
TEST(OutputFaults, WhatChangesJustBeforeTheExchangeIsTradedBack) {
  struct Change {
    const char* what;
    std::function<void(const std::string& target, const std::string& folder)> make;
    // Null means that no file has the target's name afterwards.
    const char* left; // the target's text afterwards
  };
  const auto append = [](const std::string& target, const char* text) {
    std::FILE* appending = std::fopen(target.c_str(), "a");
    std::fputs(text, appending);
    std::fclose(appending);
  };
  // Each change but the first must make the replacement fail and survive it. The hard link leaves
  // the text as it was, so comparing contents alone would miss it.
  const Change changes[] = {
      {"nothing", [](const std::string&, const std::string&) {}, "new"},
      {"text appended", [&](const std::string& target, const std::string&) { append(target, " and more"); },
       "old and more"},
      {"a hard link made", [](const std::string& target, const std::string& folder) {
         ::link(target.c_str(), (folder + "/second name").c_str());
       }, "old"},
      {"another file moved into its place", [](const std::string& target, const std::string& folder) {
         std::FILE* other = std::fopen((folder + "/other").c_str(), "w");
         std::fputs("other", other);
         std::fclose(other);
         ::rename((folder + "/other").c_str(), target.c_str());
       }, "other"},
      {"removed", [](const std::string& target, const std::string&) { ::unlink(target.c_str()); }, nullptr},
  };
  for (const bool exchanges : {true, false}) {
    for (const Change& change : changes) {
      const std::string what = std::string(change.what) + (exchanges ? "" : ", no exchange");
      const TemporaryDirectory directory;
      const std::string target = directory.Write("target", "old");
      // Opened before the change is made, so it stands for the file the caller read and the target
      // is compared with it.
      const auto original = DataInputFile::OpenToReplace(ioPath(target));
      const auto file = DataOutputFile::CreateBeside(ioPath(target));
      ASSERT_EQ(file->Write("new", 3), 3u);
      fault_injection::Faults faults;
      faults.exchangeError = exchanges ? 0 : EINVAL;
      const Inject inject(faults);
      // The hook holds references to this round's target and folder. The guard above is destroyed
      // before them and clears the hook while they still exist.
      fault_injection::BeforeReplacing([&] { change.make(target, directory.path()); });
      const bool unchanged = std::string(change.what) == "nothing";
      EXPECT_EQ(file->ReplaceTargetIfUnchanged(*original), unchanged) << what;
      EXPECT_EQ(ReadFile(target), change.left ? std::optional<std::string>(change.left) : std::nullopt) << what;
      const int exchanged = fault_injection::CallCounts().exchanges;
      // An unchanged target takes one exchange. A removed one also counts one, the attempt that
      // fails for want of a file to trade with. The others take two, there and back. Without
      // exchanges, the refused attempt counts as one rename, and the plain rename of an unchanged
      // target makes two.
      if (exchanges)
        EXPECT_EQ(exchanged, unchanged || change.left == nullptr ? 1 : 2) << what << ": traded, and back";
      else
        EXPECT_EQ(fault_injection::CallCounts().renames, unchanged ? 2 : 1) << what << ": a rename only if unchanged";
      // Looks for the temporary prefix and does not count entries, because the hard link case
      // rightly leaves a second name in the folder.
      for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".charset-recode.", 0), std::string::npos)
            << what << ": left " << entry.path();
    }
  }
}

// The target does not exist when the new file is begun. A file that appears at the last moment has
// to win, both where the system can refuse to replace and where that kind of rename fails with
// EINVAL.
TEST(OutputFaults, AFreeNameTakenMeanwhileIsLeftToItsFile) {
  for (const bool flags : {true, false}) {
    for (const bool taken : {false, true}) {
      const std::string what = std::string(taken ? "a file made there" : "nothing there") +
                               (flags ? "" : ", no rename that must not replace");
      const TemporaryDirectory directory;
      const std::string target = directory / "target";
      const auto file = DataOutputFile::CreateBeside(ioPath(target));
      ASSERT_EQ(file->Write("new", 3), 3u);
      fault_injection::Faults faults;
      faults.exchangeError = flags ? 0 : EINVAL;
      const Inject inject(faults);
      fault_injection::BeforeReplacing([&] {
        if (taken)
          directory.Write("target", "theirs");
      });
      EXPECT_EQ(file->TakeFreeName(false), !taken) << what;
      EXPECT_EQ(file->Replaced(), !taken) << what;
      EXPECT_EQ(ReadFile(target), taken ? "theirs" : "new") << what;
      // One entry is right in both outcomes: the new file under the target's name, or the other
      // file there with the new one gone.
      EXPECT_EQ(directory.Entries(), 1u) << what << ": the new file's other name was left";
    }
  }
}

// Runs the same sizes and fault through plain writes and through windows, and takes the plain
// writes as the standard for the steps, the result of finishing and the bytes left in the file.
TEST(OutputFaults, ACommitFailsAsAWriteOfTheSameBytesFails) {
  constexpr std::size_t kBlock = 256 * 1024;
  struct Case {
    const char* what;
    fault_injection::Faults faults;
    std::vector<std::size_t> sizes;
    bool fails = true;
  };
  // The 3 bytes put in front shift the chunks off the block's end: 3 + 42 * 6211 = 260865, so the
  // next chunk crosses 262144. The whole is 621103 bytes, which reaches into a third block.
  std::vector<std::size_t> chunks(100, 6211);
  chunks.insert(chunks.begin(), 3);
  const Case cases[] = {
      {"the first bytes refused", {0, ENOSPC, 0}, {100, 6000, 6000}},
      {"a quota met partway through the first bytes", {0, EDQUOT, 40}, {100, 6000}},
      {"a full disk as a window past a block's end is written out", {0, ENOSPC, kBlock / 2}, chunks},
      {"a full disk at the second block", {0, ENOSPC, kBlock + 1000}, chunks},
      {"interrupted writes, which are repeated", {0, EINTR, 0}, chunks, false},
      {"a deferred error at close", {EIO, 0, 0}, chunks},
  };
  for (const Case& c : cases) {
    const TemporaryDirectory directory;
    const auto run = [&](write_script::Way way, const char* name) {
      // Each way injects the faults anew, since a write or close fault is spent once it has struck
      // and the second run would otherwise meet none.
      const auto record = write_script::Run(directory / name, way, c.sizes, [&] { fault_injection::Inject(c.faults); });
      fault_injection::Inject({});
      return record;
    };
    const auto written = run(write_script::Way::Write, "written");
    const auto windowed = run(write_script::Way::Window, "windowed");
    EXPECT_EQ(windowed.steps, written.steps) << c.what;
    EXPECT_EQ(windowed.finish, written.finish) << c.what;
    // The two results were compared just above, so checking one against the expected outcome
    // covers both. It also catches a fault that was never met.
    EXPECT_EQ(windowed.finish != "finished", c.fails) << c.what << ": " << windowed.finish;
    // EXPECT_TRUE keeps a mismatch from printing both contents, which can be hundreds of
    // kilobytes.
    EXPECT_TRUE(windowed.content == written.content) << c.what << ": the files differ";
  }
}
