// A new file put in the place of another: made beside it without a name,
// given what the old one owned, and named only when whole and only if the
// old one is still what was read.

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Exception.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

// Uses lstat, so a link left at the path would be reported as a link. `struct` is needed in the
// type because the function stat has the same name.
struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

} // namespace

TEST(ReplaceTarget, TheNewFileIsNamelessAndPrivateUntilWhole) {
  const TemporaryDirectory directory;
  const std::string target = directory.Write("target.txt", "the old text");
  {
    // The block ends without ReplaceTarget, so the destructor alone has to drop the new file.
    const auto file = DataOutputFile::CreateBeside(ioPath(target));
    ASSERT_EQ(file->Write("new", 3), 3u);
    // The one entry is the target: the new file has no name in the folder yet.
    EXPECT_EQ(directory.Entries(), 1u) << "the new file has a name before it is whole";
    EXPECT_TRUE(file->TemporaryPath().utf8string().empty());
    EXPECT_EQ(file->Destination().utf8string(), target) << "failures are told by the target";
    // Released before it was put in place: an exception on its way out.
  }
  EXPECT_EQ(ReadFile(target), "the old text");
  EXPECT_EQ(directory.Entries(), 1u) << "the new file was left behind";

  // A second try after the abandoned one, this time in two writes, 4 + 8 bytes, to show that they
  // arrive together as one text.
  const auto file = DataOutputFile::CreateBeside(ioPath(target));
  ASSERT_EQ(file->Write("the ", 4), 4u);
  ASSERT_EQ(file->Write("new text", 8), 8u);
  file->ReplaceTarget();
  EXPECT_TRUE(file->Replaced());
  EXPECT_EQ(ReadFile(target), "the new text");
  EXPECT_EQ(directory.Entries(), 1u);
  // The mask drops the file type and keeps the permission, set-ID and sticky bits. Nothing here
  // asked for the old file's mode, so the new file keeps the one it was made with.
  EXPECT_EQ(StatusOf(target).st_mode & 07777, 0600u) << "a new file is readable by its owner alone until told";
}

TEST(ReplaceTarget, WorksForTheLongestNameAFolderTakes) {
  const TemporaryDirectory directory;
  // 255 bytes is the usual limit for a name on Linux, so a temporary name made by adding to the
  // target's would be too long.
  const std::string target = directory.Write(std::string(255, 'n'), "old");
  const auto file = DataOutputFile::CreateBeside(ioPath(target));
  ASSERT_EQ(file->Write("new", 3), 3u);
  file->ReplaceTarget(false);
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(directory.Entries(), 1u);
}

TEST(ReplaceTarget, RefusesWhereNoFileCanBeMade) {
  const TemporaryDirectory directory;
  // One target has no folder to be made in, the other has no file name after its slash. The
  // message must quote the path as it was given.
  for (const std::string& target : {directory / "missing/file", directory.path() + "/"}) {
    const IOException refused = CaughtIOException([&] { DataOutputFile::CreateBeside(ioPath(target)); });
    EXPECT_NE(boost::get_error_info<Tarsel::ErrorDescription>(refused)->find("'" + target + "'"), std::string::npos)
        << *boost::get_error_info<Tarsel::ErrorDescription>(refused);
  }
}

// Each case makes one change between opening the original and replacing it. "nothing" is the
// control: without it, a ReplaceTargetIfUnchanged that always refused would pass.
TEST(ReplaceTarget, LeavesATargetThatChangedSinceItWasOpened) {
  struct Case {
    const char* change;
    std::function<void(const std::string& target, const std::string& folder)> make;
  };
  // The changes differ in what gives them away: size, modification time, inode, file type, or the
  // name being gone. In the link case the old file still exists, as "moved", and only the name now
  // leads to it through a link.
  const Case cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}},
      {"text appended",
       [](const std::string& target, const std::string&) {
         // Adds 9 bytes to the 12 already there, so the size alone tells.
         std::FILE* file = std::fopen(target.c_str(), "a");
         std::fputs(" and more", file);
         std::fclose(file);
       }},
      {"the same size, written later",
       [](const std::string& target, const std::string&) {
         // The access time is left as it is and the modification time is set to a fixed second;
         // content, size and inode all stay the same.
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ::utimensat(AT_FDCWD, target.c_str(), times, 0);
       }},
      {"another file put in its place",
       [](const std::string& target, const std::string& folder) {
         std::FILE* file = std::fopen((folder + "/other").c_str(), "w");
         // The same 12 bytes as the target's, so neither size nor content tells the two files
         // apart, only the file's identity and times.
         std::fputs("the old text", file);
         std::fclose(file);
         ::rename((folder + "/other").c_str(), target.c_str());
       }},
      {"a link to it put in its place",
       [](const std::string& target, const std::string& folder) {
         ::rename(target.c_str(), (folder + "/moved").c_str());
         ::symlink("moved", target.c_str());
       }},
      {"removed", [](const std::string& target, const std::string&) { ::unlink(target.c_str()); }},
  };
  for (const Case& c : cases) {
    const TemporaryDirectory directory;
    const std::string target = directory.Write("target.txt", "the old text");
    // Must be opened before the change is made: its status at opening is what the target is later
    // compared with.
    const auto original = DataInputFile::OpenToReplace(ioPath(target));
    const auto file = DataOutputFile::CreateBeside(ioPath(target));
    ASSERT_EQ(file->Write("new", 3), 3u);
    c.make(target, directory.path());
    const bool unchanged = std::string(c.change) == "nothing";
    // Read after the change, so a refusal must preserve what the other party left there, not the
    // text first written. It is empty when the target was removed.
    const auto before = ReadFile(target);
    EXPECT_EQ(file->ReplaceTargetIfUnchanged(*original), unchanged) << c.change;
    EXPECT_EQ(ReadFile(target), unchanged ? std::optional<std::string>("new") : before) << c.change;
    EXPECT_EQ(file->Replaced(), unchanged) << c.change;
    // The number of entries differs between the cases, so names are checked instead. rfind with
    // position 0 can match only at the start of the name, which makes it a test for the prefix.
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
      EXPECT_EQ(entry.path().filename().string().rfind(".charset-recode.", 0), std::string::npos)
          << c.change << ": left " << entry.path();
  }
}

TEST(ReplaceTarget, KeepsWhatTheOriginalOwned) {
  const TemporaryDirectory directory;
  const std::string target = directory.Write("tool", "old");
  const bool root = ::geteuid() == 0;
  // As root, another user's set-user-ID file; otherwise one's own, with
  // the set-group-ID bit.
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), 12345, 23456), 0);
  }
  // Has to come after the chown, because changing the owner clears the set-user-ID and
  // set-group-ID bits of an executable file.
  ASSERT_EQ(::chmod(target.c_str(), root ? 04750 : 02750), 0);
  // Not all file systems take user.* attributes, so the outcome is remembered and decides what is
  // checked at the end. The 7 counts "scanner" without a terminating null.
  const bool xattrs = ::setxattr(target.c_str(), "user.origin", "scanner", 7, 0) == 0;
  const auto original = DataInputFile::OpenToReplace(ioPath(target));
  const auto file = DataOutputFile::CreateBeside(ioPath(target));
  ASSERT_EQ(file->Write("new", 3), 3u);
  // Attributes are copied before the file gets its name, so the target is never seen with the new
  // content and the private mode.
  EXPECT_TRUE(file->KeepAttributesOf(*original).empty());
  ASSERT_TRUE(file->ReplaceTargetIfUnchanged(*original));
  const struct stat status = StatusOf(target);
  EXPECT_EQ(status.st_mode & 07777, root ? 04750u : 02750u);
  if (root) {
    EXPECT_EQ(status.st_uid, 12345u);
    EXPECT_EQ(status.st_gid, 23456u);
  }
  if (xattrs) {
    // The zeroed buffer is longer than the 7 bytes expected, so the value ends in a null for
    // EXPECT_STREQ although none was stored.
    char value[16] = {};
    EXPECT_EQ(::getxattr(target.c_str(), "user.origin", value, sizeof value), 7);
    EXPECT_STREQ(value, "scanner");
  } else {
    std::printf("this file system keeps no user.* attributes: that part was not tried\n");
  }
}

TEST(DataInputFile, OpensAFileToReplaceNeverThroughALinkNorWaitingForAFifo) {
  const TemporaryDirectory directory;
  const std::string file = directory.Write("file", "text");
  ASSERT_EQ(::symlink("file", (directory / "link").c_str()), 0);
  ASSERT_EQ(::mkfifo((directory / "fifo").c_str(), 0600), 0);

  const IOException refused = CaughtIOException([&] { DataInputFile::OpenToReplace(ioPath(directory / "link")); });
  // ELOOP is what an open that refuses to follow links gives when the last part of the path is
  // one.
  EXPECT_EQ(*boost::get_error_info<boost::errinfo_errno>(refused), ELOOP);
  // A plain open of a FIFO for reading waits for a writer. There is none here, so an opening that
  // waited would hang the test.
  EXPECT_FALSE(DataInputFile::OpenToReplace(ioPath(directory / "fifo"))->StatusAtOpen().IsRegular())
      << "opened without a writer, and told for what it is";

  const auto input = DataInputFile::OpenToReplace(ioPath(file));
  EXPECT_TRUE(input->StatusAtOpen().IsRegular());
  EXPECT_EQ(input->StatusAtOpen().size, 4u);
  // Hard links are counted; the symbolic link made above adds none.
  EXPECT_EQ(input->StatusAtOpen().links, 1u);
  char buffer[8];
  EXPECT_EQ(input->Peek(2), "te");
  EXPECT_EQ(input->Position(), 0u) << "a look moves nothing";
  // Gets all four bytes, the two already peeked at among them; the buffer has room for eight, so
  // the count is cut by the file's end.
  EXPECT_EQ(input->Read(buffer, sizeof buffer), 4u);
  EXPECT_EQ(input->Position(), 4u);
}

TEST(DataInputFile, OneOpenFileHoldsTheLock) {
  const TemporaryDirectory directory;
  const std::string file = directory.Write("file", "text");
  const auto first = DataInputFile::OpenToReplace(ioPath(file));
  const auto second = DataInputFile::Create(ioPath(file));
  EXPECT_TRUE(first->TryLock());
  // Both openings are in one process, so the lock must belong to the open file: a lock owned by
  // the process would be granted twice.
  EXPECT_FALSE(second->TryLock()) << "two conversions of one file at once";
}

TEST(DataOutputFile, EmptyLeavesAnEmptyFileAlone) {
  // Cutting an empty file would still count as a change: its time moves,
  // and some file systems flush it at close.
  const TemporaryDirectory directory;
  const std::string path = directory.Write("empty", "");
  const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
  // The temporary is destroyed at the end of this statement, so the file is already closed when
  // its time is read and a change made at closing would show too.
  DataOutputFile::Open(ioPath(path))->Empty();
  EXPECT_EQ(StatusOf(path).st_mtim.tv_sec, 1000000000);
}
