// The decision over the labelled decision corpus: no file is read as other
// text but those known-misreadings lists, no binary file nor text that is
// two things (refused/) is answered, Unicode without a mark always is, and
// every file's outcome is the one its list holds (tests/decision-corpus/
// outcomes, written by write-outcomes).

#include <CharsetRecode/CharsetEncoding.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// The files the decision is known to read as other text (or to answer where
// it must refuse), one a line: a file leaves the list in the change that
// reads it right, and no other file may join it.
std::set<std::string> KnownMisreadings() {
  std::set<std::string> known;
  std::ifstream list(std::string(CHARSETRECODE_DECISION_CORPUS_DIR) + "/known-misreadings");
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#')
      known.insert(line);
  return known;
}

TEST(DecisionCorpus, NoFileIsReadAsOtherText) {
  const std::set<std::string> known = KnownMisreadings();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CHARSETRECODE_DECISION_CORPUS_DIR)) {
    if (!entry.is_regular_file() || entry.path().parent_path() == CHARSETRECODE_DECISION_CORPUS_DIR)
      continue;
    ++files;
    const std::string label = entry.path().parent_path().filename().string();
    const std::string name = label + "/" + entry.path().filename().string();
    const std::string bytes = ReadFile(entry.path().string()).value_or("");
    const CharsetDecision decision = CharsetEncoding::DecideCharset(*DataInputFile::Create(ioPath(entry.path().string())));
    std::string misreading;
    if (label == "binary" || label == "refused") {
      if (decision.Answered())
        misreading = "answered " + decision.charset + ", which must be refused";
    } else {
      if (label.rfind("UTF-16", 0) == 0 || label.rfind("UTF-32", 0) == 0) {
        EXPECT_EQ(decision.charset, label) << name << ": " << decision.reason;
      }
      const std::string charset = decision.charset == "ASCII" ? "UTF-8" : decision.charset;
      if (decision.Answered() && IconvToUtf8(charset, bytes) != IconvToUtf8(label, bytes))
        misreading = "read as " + decision.charset;
    }
    if (known.count(name) != 0) {
      EXPECT_NE(misreading, "") << name << " is read right now: take it off known-misreadings";
    } else {
      EXPECT_EQ(misreading, "") << name << ": " << decision.reason;
    }
  }
  for (const std::string& name : known)
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(CHARSETRECODE_DECISION_CORPUS_DIR) + "/" + name))
        << name << " is in known-misreadings but not in the corpus";
  EXPECT_GT(files, 400) << "no corpus under " << CHARSETRECODE_DECISION_CORPUS_DIR;
}
