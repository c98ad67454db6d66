// A folder held open: the files in it found by their names in it, the walk
// up and down it held to the folders it saw, and what a run ended by
// SIGKILL left there recognised and removed, nothing else.

#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Core/Folder.h>
#include <Tarsel/Exception.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include "../support/CaughtException.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::DataOutputFile;
using Tarsel::Core::FileIdentity;
using Tarsel::Core::Folder;
using testing_support::CaughtIOException;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

// Gives the errno attached to the exception, or 0 when none is attached. An expectation of a value
// other than 0 therefore also proves that the exception carries a system error.
int ErrorOf(const Tarsel::Core::IOException& exception) {
  const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
  return error != nullptr ? *error : 0;
}

// Built with lstat, so a symbolic link gives its own identity and not that of what it points to.
// Device and inode are taken together because an inode number is unique only within one file
// system. When lstat fails, the expectation is recorded and the test goes on with the zeroed
// status.
FileIdentity IdentityOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

TEST(Folder, OfFileOpensTheFolderAndGivesTheName) {
  const TemporaryDirectory directory;
  directory.Write("file", "text");
  std::string name;
  // OfFile splits the path: the folder comes back open, and the last name goes into the caller's
  // string.
  const auto folder = Folder::OfFile(ioPath(directory / "file"), name, "Cannot open");
  EXPECT_EQ(name, "file");
  EXPECT_EQ(folder->Path().utf8string(), directory.path());
  EXPECT_EQ(folder->StatusOf("file")->size, 4u);
  // A name that isn't there is an empty result and not an exception, unlike a folder that can't be
  // opened.
  EXPECT_FALSE(folder->StatusOf("missing"));
  // None of these ends in the name of a file: nothing at all, a trailing slash, and the two names
  // that stand for folders. Each must throw with an errno.
  for (const std::string& path : {std::string(), directory.path() + "/", directory / ".", directory / ".."}) {
    const auto refused = CaughtIOException([&] { Folder::OfFile(ioPath(path), name, "Cannot open"); });
    EXPECT_NE(ErrorOf(refused), 0) << "'" << path << "'";
  }
}

TEST(Folder, AChildOrAParentIsOpenedOnlyIfStillTheFolderSeen) {
  const TemporaryDirectory directory;
  ASSERT_EQ(::mkdir((directory / "sub").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((directory / "other").c_str(), 0700), 0);
  // The link's target is relative, so it leads to the "other" beside it.
  ASSERT_EQ(::symlink("other", (directory / "link").c_str()), 0);
  const auto top = Folder::Open(ioPath(directory.path()));
  const FileIdentity sub = IdentityOf(directory / "sub");
  const auto child = top->OpenChild("sub", sub);
  EXPECT_EQ(child->Path().utf8string(), directory / "sub");
  // The identity handed over is that of the folder the link leads to, so comparing identities
  // after following it would find a match. Only refusing to follow the link gives ENOTDIR here.
  EXPECT_EQ(ErrorOf(CaughtIOException([&] { top->OpenChild("link", IdentityOf(directory / "other")); })), ENOTDIR)
      << "never through a link";
  // "other" is a real folder and opens, but its inode isn't the one seen for "sub", as when a
  // folder is swapped between the look and the opening.
  EXPECT_EQ(ErrorOf(CaughtIOException([&] { top->OpenChild("other", sub); })), ESTALE);
  EXPECT_NO_THROW(child->OpenParent(top->Path(), IdentityOf(directory.path())));
  // The child moved under another folder: its ".." is no longer the top.
  ASSERT_EQ(::rename((directory / "sub").c_str(), (directory / "other/sub").c_str()), 0);
  // The child's descriptor follows the folder through the rename, so its parent is now "other",
  // while the identity expected is still the top's.
  EXPECT_EQ(ErrorOf(CaughtIOException([&] { child->OpenParent(top->Path(), IdentityOf(directory.path())); })), ESTALE);
}

TEST(Folder, RemovesWhatARunLeftAndNothingElse) {
  const TemporaryDirectory directory;
  // The shape looked for is the prefix with its leading dot and then ten letters or digits, as in
  // "a1B2c3D4e5".
  const std::string left = directory.Write(".charset-recode.a1B2c3D4e5", "converted");
  const std::string atWork = directory.Write(".charset-recode.zzzzzzzzzz", "being written");
  // Near misses, each off by one thing: five characters after the prefix, eleven, ten with a
  // hyphen among them, no leading dot, and a name with nothing in common.
  for (const char* other : {".charset-recode.short", ".charset-recode.abcdefghijk", ".charset-recode.abcde-ghij",
                            "charset-recode.abcdefghij", "notes.txt"})
    directory.Write(other, "a user's own");
  // "folder0000", "link000000" and "hardlink00" are ten characters each, so these names do match,
  // and only what stands under them can save them from removal.
  ASSERT_EQ(::mkdir((directory / ".charset-recode.folder0000").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("notes.txt", (directory / ".charset-recode.link000000").c_str()), 0);
  // A name of that shape on a file that has another: not ours to remove.
  ASSERT_EQ(::link((directory / "notes.txt").c_str(), (directory / ".charset-recode.hardlink00").c_str()), 0);
  // Another user's file of that shape, where the process may remove it.
  const bool root = ::geteuid() == 0;
  // Giving a file away takes root, so other users run the test without this entry, and the counts
  // below differ by one.
  if (root) {
    const std::string theirs = directory.Write(".charset-recode.B0bB0bB0bB", "another user's");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  }
  // A run at work holds its new file locked.
  const int held = ::open(atWork.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file description and not to the process. The lock taken here
  // therefore also stands against a descriptor that RemoveLeftovers opens in this same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  std::vector<std::pair<std::string, std::string>> kept;
  // The one file removed is the first: regular, unlocked, with a single link and owned by the
  // caller. Those of the right shape that are left alone are reported in the list with a reason.
  EXPECT_EQ(Folder::Open(ioPath(directory.path()))->RemoveLeftovers(&kept), 1u);
  EXPECT_FALSE(ReadFile(left));
  EXPECT_EQ(ReadFile(atWork), "being written");
  // Left are the locked file, the five near misses, the folder, the symbolic link and the hard
  // link, which makes nine, and as root the other user's file as a tenth.
  EXPECT_EQ(directory.Entries(), root ? 10u : 9u);
  // A folder is listed in no set order, so the pairs are compared as a map.
  std::map<std::string, std::string> why(kept.begin(), kept.end());
  // The near misses are missing here on purpose: a name of another shape is passed over without a
  // reason.
  std::map<std::string, std::string> expected{{".charset-recode.zzzzzzzzzz", "locked by a run at work"},
                                              {".charset-recode.folder0000", "not a regular file"},
                                              {".charset-recode.link000000", "a symbolic link"},
                                              {".charset-recode.hardlink00", "has other hard links"}};
  if (root)
    expected[".charset-recode.B0bB0bB0bB"] = "owned by another user";
  EXPECT_EQ(why, expected);
  ::close(held);
}

// A path's folders are reached through a link only when the caller or root
// owns it, and a last link is followed as the system follows it: in a
// sticky folder anyone may write to, only the caller's or the folder
// owner's.
TEST(Folder, FollowsALinkOnlyWhereItsOwnerIsTrusted) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "links owned by another user are made by root only";
  const TemporaryDirectory directory;
  const std::string plain = directory.path() + "/plain";
  const std::string sticky = directory.path() + "/sticky";
  const std::string real = directory.path() + "/real";
  for (const std::string& folder : {plain, sticky, real})
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // The mode given to mkdir is cut by the umask, so the sticky bit and the write permission for
  // everyone are set by chmod.
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  directory.Write("real/file.txt", "text");
  const uid_t other = 65534;
  // One link each, told by its folder, its owner and its place in the path. The same foreign owner
  // in "plain" is refused inside the path but followed as the last name, which is the difference
  // the rows are there to show.
  struct Case {
    const char* where; // the folder the link is in
    uid_t owner;
    bool inPath; // a folder of the path, or its last name
    const char* refusal; // empty: followed
  } cases[] = {
      {"plain", 0, true, ""},
      {"plain", other, true, "a link owned by another user in the path"},
      {"sticky", other, true, "a link owned by another user in the path"},
      {"plain", 0, false, ""},
      {"plain", other, false, ""},
      {"sticky", 0, false, ""},
      {"sticky", other, false, "a symbolic link another user owns in a sticky folder"},
  };
  // Numbers the links, so that cases sharing a folder don't collide.
  int made = 0;
  for (const Case& c : cases) {
    const std::string link = directory.path() + "/" + c.where + "/link" + std::to_string(made++);
    // A link inside the path leads to the folder "real", a last one straight to the file in it.
    // Both ways end at real/file.txt.
    ASSERT_EQ(::symlink(c.inPath ? real.c_str() : (real + "/file.txt").c_str(), link.c_str()), 0);
    // lchown changes the owner of the link itself, where chown would change the file or folder
    // behind it.
    ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
    const std::string path = c.inPath ? link + "/file.txt" : link;
    SCOPED_TRACE(path + " owned by " + std::to_string(c.owner));
    std::string name;
    bool throughLink = false;
    try {
      const auto folder = Folder::OfFileThroughLink(ioPath(path), name, "Cannot open", throughLink);
      // Reached only when the link was followed, so a case that expects a refusal fails here.
      EXPECT_STREQ(c.refusal, "");
      EXPECT_EQ(name, "file.txt");
      // The flag tells of a link as the last name only. One passed on the way leaves it false.
      EXPECT_EQ(throughLink, !c.inPath);
      // The folder returned is the one that holds the file and not the one that holds the link,
      // whichever way it was reached.
      EXPECT_EQ(folder->Status().identity, Folder::Open(ioPath(real))->Status().identity);
    } catch (const Tarsel::Core::RefusedLink& refused) {
      // A link refused where it should be followed fails here too, its message compared with the
      // empty string.
      EXPECT_STREQ(refused.what(), c.refusal);
    }
  }
}

TEST(Folder, ALoopOfLinksIsToldAsOne) {
  const TemporaryDirectory directory;
  // The links lead to each other, so following either one never arrives at a file.
  ASSERT_EQ(::symlink("b", (directory / "a").c_str()), 0);
  ASSERT_EQ(::symlink("a", (directory / "b").c_str()), 0);
  std::string name;
  bool throughLink = false;
  const auto refused = CaughtIOException(
      [&] { Folder::OfFileThroughLink(ioPath(directory / "a"), name, "Cannot open", throughLink); });
  const int* error = boost::get_error_info<boost::errinfo_errno>(refused);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(*error, ELOOP);
  // As a folder of the path, the same.
  const auto inPath = CaughtIOException([&] { Folder::OfFile(ioPath(directory / "a/file"), name, "Cannot open"); });
  error = boost::get_error_info<boost::errinfo_errno>(inPath);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(*error, ELOOP);
}

TEST(Folder, ANewFileBesideAnotherIsLockedUntilInPlace) {
  const TemporaryDirectory directory;
  const std::string target = directory.Write("target", "old");
  const testing_support::ScopedEnvironment named("TARSEL_IO_NO_TMPFILE", nullptr);
  // The new file stands apart from "target", which keeps its old content until ReplaceTarget.
  const auto file = DataOutputFile::CreateBeside(ioPath(target));
  ASSERT_EQ(file->Write("new", 3), 3u);
  // Another run in the folder meanwhile leaves it alone.
  EXPECT_EQ(Folder::Open(ioPath(directory.path()))->RemoveLeftovers(), 0u);
  file->ReplaceTarget();
  EXPECT_EQ(ReadFile(target), "new");
}

TEST(Folder, NoNewFileIsMadeInAnAppendOnlyFolder) {
  const TemporaryDirectory directory;
  const std::string folder = directory / "log";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string target = directory.Write("log/file", "old");
  // The file above is written before the flag is set. For other users the condition ends at the
  // first half and chattr isn't run. A skip leaves no flag behind.
  if (::geteuid() != 0 || std::system(("chattr +a '" + folder + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "only root sets the append-only flag, on a file system that keeps it";
  EXPECT_TRUE(Folder::Open(ioPath(folder))->AppendOnly());
  const auto refused = CaughtIOException([&] { DataOutputFile::CreateBeside(ioPath(target)); });
  EXPECT_EQ(ErrorOf(refused), EPERM);
  // The refusal must come without leaving a new file: in an append-only folder names can be added,
  // but neither renamed nor removed, so one made there would stay.
  EXPECT_EQ(directory.Entries("log"), 1u);
  // The flag has to go before the temporary directory is cleaned up, since nothing can be deleted
  // from the folder while it is set.
  EXPECT_EQ(std::system(("chattr -a '" + folder + "'").c_str()), 0);
  EXPECT_FALSE(Folder::Open(ioPath(directory.path()))->AppendOnly());
}

TEST(Folder, OutlivesTheNewFilesMadeInIt) {
  const TemporaryDirectory directory;
  const auto folder = Folder::Open(ioPath(directory.path()));
  // Each output file is destroyed at the end of its turn. Had the first closed the folder's
  // descriptor, making the second would fail.
  for (const char* name : {"first", "second"}) {
    directory.Write(name, "old");
    const auto file = DataOutputFile::CreateBeside(folder, name, ioPath(directory / name));
    ASSERT_EQ(file->Write("new", 3), 3u);
    file->ReplaceTarget(false);
  }
  // Its descriptor is its own, still open, and still the folder.
  EXPECT_EQ(folder->Status().identity, IdentityOf(directory.path()));
  EXPECT_EQ(ReadFile(directory / "second"), "new");
}
