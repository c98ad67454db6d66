/*
 * Checks charset detection on files and on byte strings, and the helper that cuts a codeset out of
 * a locale name. Test files come from the corpus directory, where a file's stem is the expected
 * answer, or are written to a temporary directory. Tests that may reach the language fallback set
 * locale variables through scoped objects first, because the answer for an undecided file depends
 * on them.
 */
#include <CharsetRecode/CharsetEncoding.h>
#include "detail/LocaleCodeset.h"

#include <filesystem>
#include <string>

#include <Tarsel/Exception.h>
#include <gtest/gtest.h>

#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using testing_support::ReadFile;
using testing_support::ScopedEnvironment;
using testing_support::TemporaryDirectory;

namespace {

// Makes the language fallback answer "CP1251", whatever the machine says.
struct RussianUser {
  ScopedEnvironment language{"LANGUAGE", "ru_RU"};
  ScopedEnvironment lcAll{"LC_ALL", nullptr};
  ScopedEnvironment lcMessages{"LC_MESSAGES", nullptr};
  ScopedEnvironment lang{"LANG", "C.UTF-8"};
};

} // namespace

TEST(DetectCharsetEncoding, GivesEachCorpusFileTheAnswerItsNameStates) {
  const RussianUser user;
  // Counted because a loop over an empty directory would run no check and still pass.
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CHARSETRECODE_CORPUS_DIR)) {
    if (entry.path().extension() != ".txt")
      continue;
    ++files;
    EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(entry.path().string())), entry.path().stem().string())
        << entry.path();
  }
  EXPECT_GT(files, 0) << "no corpus under " << CHARSETRECODE_CORPUS_DIR;
}

// The whole text must give some other answer than ASCII, so the ASCII answer for the file shows
// that the later bytes were not judged.
TEST(DetectCharsetEncoding, JudgesOnlyTheFirstHundredBytes) {
  const std::string path = std::string(CHARSETRECODE_CORPUS_DIR) + "/first-100-bytes/ASCII.txt";
  const std::string whole = ReadFile(path).value();
  ASSERT_GT(whole.size(), 100u);
  // The fixture means something only if the rest would change the answer.
  ASSERT_NE(CharsetEncoding::DetectStringCharsetEncoding(whole), "ASCII");
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(path)), "ASCII");
}

TEST(DetectCharsetEncoding, TakesTheFallbackOnlyWhenTheDetectorHasNoAnswer) {
  const RussianUser user;
  const TemporaryDirectory directory;
  // An empty file leaves the detector without an answer, so the Russian user's CP1251 comes
  // through. The next file has an answer of its own, which the fallback must not replace.
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(directory.Write("empty", ""))), "CP1251");
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(directory.Write("text", "plain words"))), "ASCII");
}

TEST(DetectCharsetEncoding, AnEmptyFallbackAnswerGivesNothing) {
  const ScopedEnvironment language("LANGUAGE", "hi_IN");
  const TemporaryDirectory directory;
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(directory.Write("empty", ""))), "");
}

TEST(DetectCharsetEncoding, FallsBackEvenWhenTheDefaultLocaleIsNotInstalled) {
  // Declared first, since the two objects below replace values that this one sets. They are
  // destroyed in reverse order, before it.
  RussianUser user;
  const ScopedEnvironment lang("LANG", "xx_YY.UTF-8");
  const ScopedEnvironment lcAll("LC_ALL", "xx_YY.UTF-8");
  const TemporaryDirectory directory;
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(directory.Write("empty", ""))), "CP1251");
}

TEST(DetectCharsetEncoding, LetsTheStreamsExceptionThrough) {
  const TemporaryDirectory directory;
  EXPECT_THROW(CharsetEncoding::DetectCharsetEncoding(ioPath(directory / "missing")), Tarsel::Core::IOException);
}

TEST(DetectStringCharsetEncoding, JudgesEveryByteZerosIncluded) {
  // Cut at the first zero, this would be plain ASCII.
  const std::string russian = ReadFile(std::string(CHARSETRECODE_CORPUS_DIR) + "/russian/KOI8-R.txt").value();
  EXPECT_EQ(CharsetEncoding::DetectStringCharsetEncoding(std::string("abc") + '\0' + russian), "KOI8-R");
  // The length is passed because a string built from the bare literal would end at the zero and
  // hold only "ab".
  EXPECT_EQ(CharsetEncoding::DetectStringCharsetEncoding(std::string("ab\0cd", 5)), "ASCII");
}

TEST(DetectStringCharsetEncoding, HasNoAnswerForNothing) {
  EXPECT_EQ(CharsetEncoding::DetectStringCharsetEncoding(""), "");
}

TEST(LocaleCodeset, IsWhatFollowsTheFirstFullStop) {
  using Tarsel::Core::detail::LocaleCodeset;
  EXPECT_EQ(LocaleCodeset("en_US.UTF-8"), "UTF-8");
  // Only the first stop divides the name, and later ones stay in the result. A name without a stop
  // comes back whole, and one that ends in its stop gives an empty string.
  EXPECT_EQ(LocaleCodeset("a.b.c"), "b.c");
  EXPECT_EQ(LocaleCodeset("C"), "C");
  EXPECT_EQ(LocaleCodeset("de_DE."), "");
  EXPECT_EQ(LocaleCodeset(""), "");
}
