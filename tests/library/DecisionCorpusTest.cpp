// The decision over the labelled decision corpus: no file is read as other
// text, no binary file is answered, and Unicode without a mark always is.

#include <CharsetRecode/CharsetEncoding.h>

#include <filesystem>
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
