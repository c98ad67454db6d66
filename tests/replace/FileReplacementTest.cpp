// One replacement of a file, begun, streamed and committed: what becomes of
// the target and of the folder for each kind of replacement when nothing
// interferes, when the target changes or its name is taken meanwhile, for
// a lone last byte, and for the dry run.

#include <CharsetRecode/Replacement/FileReplacement.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/TestFiles.h"

using Tarsel::Core::FileReplacement;
using Tarsel::Core::LeftAsItIs;
using Tarsel::Core::TargetFile;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

using Kind = FileReplacement::Kind;

// Counts the steps it is asked to run whole, and the names it is told of.
struct WatchingHooks : Tarsel::Core::ReplacementHooks {
  int wholeSteps = 0;
  std::vector<std::string> made;
  void Whole(const std::function<void()>& step) override {
    ++wholeSteps;
    step();
  }
  std::shared_ptr<void> Made(const std::string& temporaryPath) override {
    made.push_back(temporaryPath);
    return nullptr;
  }
};

struct Case {
  const char* name;
  Kind kind;
  bool dry;
  std::uint64_t leftOut;
  // Done to the folder between Begin and Commit.
  void (*meanwhile)(const TemporaryDirectory&);
  std::optional<std::string> refusal; // Commit's LeftAsItIs, or none
  std::optional<std::string> after;   // the target's content after
};

// A failure names the case, not its bytes.
void PrintTo(const Case& given, std::ostream* out) { *out << given.name; }

void Nothing(const TemporaryDirectory&) {}
void Rewritten(const TemporaryDirectory& dir) { dir.Write("target", "changed meanwhile"); }
void NameTaken(const TemporaryDirectory& dir) { dir.Write("target", "made meanwhile"); }

const Case kCases[] = {
    {"InPlace", Kind::InPlace, false, 0, Nothing, std::nullopt, "new text"},
    {"Existing", Kind::Existing, false, 0, Nothing, std::nullopt, "new text"},
    {"FreeName", Kind::FreeName, false, 0, Nothing, std::nullopt, "new text"},
    {"InPlaceChanged", Kind::InPlace, false, 0, Rewritten, "changed while converting, left as it is",
     "changed meanwhile"},
    {"FreeNameTaken", Kind::FreeName, false, 0, NameTaken, "'target' was created while converting, and left as it is",
     "made meanwhile"},
    {"InPlaceLoneByte", Kind::InPlace, false, 1, Nothing,
     "its UTF-16 text ends in a lone byte, which converting would drop; left as it is", "old text"},
    {"ExistingLoneByte", Kind::Existing, false, 1, Nothing, std::nullopt, "new text"},
    {"InPlaceDry", Kind::InPlace, true, 0, Nothing, std::nullopt, "old text"},
    {"FreeNameDry", Kind::FreeName, true, 0, Nothing, std::nullopt, std::nullopt},
};

class FileReplacementTest : public testing::TestWithParam<Case> {};

TEST_P(FileReplacementTest, LeavesTheTargetWholeOrAsItWas) {
  const Case& given = GetParam();
  TemporaryDirectory dir;
  TargetFile target;
  if (given.kind == Kind::FreeName) {
    target.path = dir / "target";
    target.folder = Tarsel::Core::Folder::OfFile(Tarsel::ioPath(target.path), target.name, "Cannot create");
  } else {
    dir.Write("target", "old text");
    target = Tarsel::Core::OpenTarget(dir / "target");
  }
  FileReplacement::Words words;
  words.shownName = "'target'";
  FileReplacement::Options options;
  options.dry = given.dry;
  options.sync = false;
  WatchingHooks hooks;
  {
    FileReplacement replacement = FileReplacement::Begin(given.kind, target, words, options, hooks);
    const std::string text = "new text";
    ASSERT_EQ(replacement.Stream().Write(text.data(), text.size()), text.size());
    given.meanwhile(dir);
    try {
      replacement.Commit(given.leftOut);
      EXPECT_FALSE(given.refusal) << "committed, though it was to refuse";
    } catch (const LeftAsItIs& left) {
      EXPECT_EQ(given.refusal.value_or("(none)"), left.what());
    }
  }
  EXPECT_EQ(ReadFile(dir / "target"), given.after);
  // Nothing of the new file is left but the target's name.
  EXPECT_EQ(dir.Entries(), given.after ? 1u : 0u);
  // Made whole, and named whole unless refused first or dry.
  EXPECT_EQ(hooks.made.size(), 1u);
  const bool named = !given.dry && !(given.refusal && given.leftOut != 0);
  EXPECT_EQ(hooks.wholeSteps, named ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileReplacementTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FileReplacement, NewNameTakesTheModeTheUmaskLeaves) {
  TemporaryDirectory dir;
  const mode_t before = ::umask(027);
  TargetFile target;
  target.path = dir / "target";
  target.folder = Tarsel::Core::Folder::OfFile(Tarsel::ioPath(target.path), target.name, "Cannot create");
  Tarsel::Core::ReplacementHooks hooks;
  FileReplacement::Options options;
  options.sync = false;
  FileReplacement replacement = FileReplacement::Begin(Kind::FreeName, target, {}, options, hooks);
  replacement.Commit(0);
  ::umask(before);
  struct stat status {};
  ASSERT_EQ(::stat(target.path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(FileReplacement, KeepsTheModeOfTheFileItReplaces) {
  TemporaryDirectory dir;
  dir.Write("target", "old text");
  ASSERT_EQ(::chmod((dir / "target").c_str(), 0604), 0);
  TargetFile target = Tarsel::Core::OpenTarget(dir / "target");
  Tarsel::Core::ReplacementHooks hooks;
  FileReplacement::Options options;
  options.sync = false;
  FileReplacement replacement = FileReplacement::Begin(Kind::InPlace, target, {}, options, hooks);
  replacement.Commit(0);
  struct stat status {};
  ASSERT_EQ(::stat((dir / "target").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0604u);
}

} // namespace
