// The decision over the labelled decision corpus: no file is read as other
// text, no binary file is answered, Unicode without a mark always is, and
// every file's outcome is the one its list holds (tests/decision-corpus/
// outcomes, written by write-outcomes).

#include <CharsetRecode/CharsetEncoding.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <Tarsel/Core/DataInputFile.h>
#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;
using testing_support::IconvToUtf8;
using testing_support::ReadFile;

TEST(DecisionCorpus, EveryOutcomeIsTheListedOne) {
  std::map<std::string, std::string> listed;
  std::ifstream list(std::string(CHARSETRECODE_DECISION_CORPUS_DIR) + "/outcomes");
  for (std::string file, outcome; list >> file >> outcome;)
    listed[file] = outcome;
  ASSERT_FALSE(listed.empty()) << "no outcomes list in " << CHARSETRECODE_DECISION_CORPUS_DIR;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CHARSETRECODE_DECISION_CORPUS_DIR)) {
    if (!entry.is_regular_file() || entry.path().parent_path() == CHARSETRECODE_DECISION_CORPUS_DIR)
      continue;
    ++files;
    const std::string name = entry.path().parent_path().filename().string() + "/" + entry.path().filename().string();
    const CharsetDecision decision = CharsetEncoding::DecideCharset(*DataInputFile::Create(ioPath(entry.path().string())));
    const auto found = listed.find(name);
    ASSERT_NE(found, listed.end()) << name << " is not in the outcomes list; run write-outcomes";
    EXPECT_EQ(decision.Answered() ? decision.charset : "refused", found->second) << name << ": " << decision.reason;
  }
  EXPECT_EQ(files, listed.size()) << "the outcomes list names files the corpus lacks";
}

TEST(DecisionCorpus, NoFileIsReadAsOtherText) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CHARSETRECODE_DECISION_CORPUS_DIR)) {
    if (!entry.is_regular_file() || entry.path().parent_path() == CHARSETRECODE_DECISION_CORPUS_DIR)
      continue;
    ++files;
    const std::string label = entry.path().parent_path().filename().string();
    const std::string bytes = ReadFile(entry.path().string()).value_or("");
    const CharsetDecision decision = CharsetEncoding::DecideCharset(*DataInputFile::Create(ioPath(entry.path().string())));
    if (label == "binary") {
      EXPECT_FALSE(decision.Answered()) << entry.path() << " read as " << decision.charset;
      continue;
    }
    if (label.rfind("UTF-16", 0) == 0 || label.rfind("UTF-32", 0) == 0) {
      EXPECT_EQ(decision.charset, label) << entry.path() << ": " << decision.reason;
    }
    if (!decision.Answered())
      continue;
    const std::string charset = decision.charset == "ASCII" ? "UTF-8" : decision.charset;
    EXPECT_EQ(IconvToUtf8(charset, bytes), IconvToUtf8(label, bytes))
        << entry.path() << " read as " << decision.charset;
  }
  EXPECT_GT(files, 400) << "no corpus under " << CHARSETRECODE_DECISION_CORPUS_DIR;
}
