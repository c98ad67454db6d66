// ChooseConversion: how each kind of input is read for its conversion, with
// and without a named charset, and what it refuses.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>

#include <optional>
#include <string>

#include <Tarsel/Core/DataInputFile.h>
#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ChoiceOptions;
using Tarsel::Core::ConversionChoice;
using Tarsel::Core::ConversionRefusal;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DecisionBasis;
using testing_support::IconvFromUtf8;
using testing_support::TemporaryDirectory;

namespace {

// EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. A failed
// encoding is recorded and the test goes on with an empty string.
std::string In(const std::string& charset, const std::string& text) {
  const auto bytes = IconvFromUtf8(charset, text);
  EXPECT_TRUE(bytes.has_value()) << charset;
  return bytes.value_or("");
}

// Each character must exist in KOI8-R, "ё" included, or In records a failure.
const std::string kRussian = "Дорогая мама, у нас всё хорошо. Погода тёплая, дети здоровы и много гуляют в парке.\n";
const std::string kGreek =
    "Η συνάντηση του συλλόγου θα γίνει την Τρίτη στις επτά το απόγευμα στην αίθουσα του δημαρχείου.\n";
// A phrase repeated, which the decision reads as UTF-16BE Hangul as well.
const std::string kChinese = "谢大家的理解谢大家的理解谢大家的理解谢大家的理解谢大家的理解谢大家的理解谢大家的理解谢大家的理解";

// Writes the bytes to a file of their own and chooses from a stream opened on it, so calls share
// nothing. The position is checked because a conversion that follows reads from where the stream
// stands. Locals are destroyed in reverse order, so the input goes before its directory. An
// exception from the choice passes through to the caller.
ConversionChoice Choose(const std::string& bytes, const std::string& from, const ChoiceOptions& options = {}) {
  const TemporaryDirectory directory;
  const auto input = DataInputFile::Create(ioPath(directory.Write("input", bytes)));
  ConversionChoice choice = CharsetEncoding::ChooseConversion(*input, from, options);
  EXPECT_EQ(input->Position(), 0u) << "the choice leaves the stream where it stood";
  return choice;
}

// One input with its name and options, then the answer expected. An empty "from" means that no
// charset is named.
struct Case {
  const char* what;
  std::string bytes;
  std::string from;
  bool rereadUtf8;
  bool force;
  // What it comes to.
  ConversionRefusal refusal;
  // Compared only when nothing is refused or when the named charset reads no language. For binary
  // and undecided input it stays empty here and is not checked.
  std::string charset;
  DecisionBasis basis;
  // Whether the chosen reading is UTF-8, not whether the bytes are valid UTF-8: the same "garçon"
  // is true by content and false once it is reread as ISO-8859-1.
  bool utf8Already;
};

TEST(ChooseConversion, ReadsEachKindOfInputByOneRule) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string utf8 = "gar\xC3\xA7on\n";
  const std::string greek = In("WINDOWS-1253", kGreek);
  // The length is given because the data holds zero bytes, at the first of which a C string would
  // end. The bytes are the PNG signature and the start of its header chunk.
  const std::string binary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29);
  // 88 bytes of GB18030, which reads as Hangul in UTF-16BE too.
  const std::string gb18030 = In("GB18030", kChinese).substr(0, 88);
  // The rows fix an order of precedence: a mark beats a name, even with rereadUtf8; ASCII and
  // UTF-8 content beat a name unless rereadUtf8 is set; a name then beats the content's guess. In
  // the wide form row, 41 00 00 DC is "A" and a lone trail surrogate, yet the name is accepted, so
  // a choice without refusal does not promise that the whole input is valid.
  const Case cases[] = {
      {"ASCII is UTF-8", "plain text\n", "", false, false, ConversionRefusal::None, "UTF-8", DecisionBasis::Content, true},
      {"ASCII is UTF-8 under a name", "plain text\n", "KOI8-R", false, false, ConversionRefusal::None, "UTF-8",
       DecisionBasis::Content, true},
      {"an empty file is UTF-8", "", "", false, false, ConversionRefusal::None, "UTF-8", DecisionBasis::EmptyInput,
       true},
      {"a UTF-8 mark", mark + utf8, "", false, false, ConversionRefusal::None, "UTF-8", DecisionBasis::Mark, true},
      {"a UTF-8 mark says more than a name", mark + utf8, "ISO-8859-1", false, false, ConversionRefusal::None,
       "UTF-8", DecisionBasis::Mark, true},
      {"a UTF-8 mark says more than --reread-utf8", mark + utf8, "ISO-8859-1", true, false, ConversionRefusal::None,
       "UTF-8", DecisionBasis::Mark, true},
      {"UTF-8 stays UTF-8 under a name", utf8, "ISO-8859-1", false, false, ConversionRefusal::None, "UTF-8",
       DecisionBasis::Content, true},
      {"--reread-utf8 reads UTF-8 as named", utf8, "ISO-8859-1", true, false, ConversionRefusal::None, "ISO-8859-1",
       DecisionBasis::Named, false},
      {"a UTF-16 mark says more than a name", "\xFF\xFE" + std::string("A\0B\0", 4), "KOI8-R", false, false,
       ConversionRefusal::None, "UTF-16LE", DecisionBasis::Mark, false},
      {"content decides without a name", In("KOI8-R", kRussian), "", false, false, ConversionRefusal::None, "KOI8-R",
       DecisionBasis::Content, false},
      {"a name that reads its file plausibly", In("KOI8-R", kRussian), "koi8-r", false, false,
       ConversionRefusal::None, "koi8-r", DecisionBasis::Named, false},
      {"a name checked against the text", greek, "KOI8-R", false, false, ConversionRefusal::NamedReadsNoLanguage,
       "KOI8-R", DecisionBasis::Named, false},
      {"--force converts as named", greek, "KOI8-R", false, true, ConversionRefusal::None, "KOI8-R",
       DecisionBasis::Named, false},
      {"a content guess never overrides a name", gb18030, "GB18030", false, false, ConversionRefusal::None,
       "GB18030", DecisionBasis::Named, false},
      {"a wide Unicode form named reads its zero bytes", std::string("A\0\0\xDC", 4), "UTF-16LE", false, false,
       ConversionRefusal::None, "UTF-16LE", DecisionBasis::Named, false},
      {"binary data without a name", binary, "", false, false, ConversionRefusal::BinaryData, "",
       DecisionBasis::Content, false},
      {"binary data under a name", binary, "WINDOWS-1251", false, false, ConversionRefusal::BinaryData, "",
       DecisionBasis::Content, false},
      {"no answer", "x\xE6y\n", "", false, false, ConversionRefusal::Undecided, "", DecisionBasis::Content, false},
      {"no answer, named", "x\xE6y\n", "ISO-8859-1", false, false, ConversionRefusal::None, "ISO-8859-1",
       DecisionBasis::Named, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so no flag carries over to the next.
    ChoiceOptions options;
    options.rereadUtf8 = c.rereadUtf8;
    options.force = c.force;
    const ConversionChoice choice = Choose(c.bytes, c.from, options);
    EXPECT_EQ(choice.refusal, c.refusal) << choice.reason;
    EXPECT_EQ(choice.basis, c.basis);
    EXPECT_EQ(choice.IsUtf8(), c.utf8Already);
    // A name refused for reading no language is still reported as the charset, so that a caller
    // can say which one failed.
    if (c.refusal == ConversionRefusal::None || c.refusal == ConversionRefusal::NamedReadsNoLanguage) {
      EXPECT_EQ(choice.charset, c.charset);
    }
    // Converts() means only that nothing was refused. It is true for input that is UTF-8 already,
    // so it does not tell whether the bytes would change.
    EXPECT_EQ(choice.Converts(), c.refusal == ConversionRefusal::None);
    // A reason comes with each refusal and never without one.
    EXPECT_EQ(choice.reason.empty(), c.refusal == ConversionRefusal::None) << choice.reason;
  }
}

TEST(ChooseConversion, ARefusedNameSaysWhatEachReadingReads) {
  const ConversionChoice choice = Choose(In("WINDOWS-1253", kGreek), "KOI8-R");
  const std::string head = "KOI8-R reads it as no language (";
  const std::string tail = " bits a character); WINDOWS-1253 reads it as Greek";
  // Strictly longer than both together, so head and tail cannot overlap, and at least one
  // character is left between them for the number cut out below.
  ASSERT_GT(choice.reason.size(), head.size() + tail.size()) << choice.reason;
  EXPECT_EQ(choice.reason.substr(0, head.size()), head);
  EXPECT_EQ(choice.reason.substr(choice.reason.size() - tail.size()), tail);
  // The bits of the named reading, to a tenth: more than its language's text costs.
  const std::string bits = choice.reason.substr(head.size(), choice.reason.size() - head.size() - tail.size());
  // Nothing but digits and points may remain, so stray words fail here with the text shown, before
  // stod reads it.
  ASSERT_EQ(bits.find_first_not_of("0123456789."), std::string::npos) << bits;
  // One digit after the point puts the point second from the end: in "5.3" it is at index 1 of 3.
  EXPECT_EQ(bits[bits.size() - 2], '.');
  EXPECT_GT(std::stod(bits), 4.0);
  // The content's own decision is kept beside the refused name, which is where the second half of
  // the reason comes from.
  EXPECT_EQ(choice.decision.charset, "WINDOWS-1253");
}

TEST(ChooseConversion, TheMarkIsKeptUnlessAskedOtherwise) {
  // Three states of the same word: UTF-8 with a mark, UTF-8 without one, and UTF-8 read as
  // ISO-8859-1, which has to be converted.
  const ConversionChoice marked = Choose("\xEF\xBB\xBFgar\xC3\xA7on\n", "");
  const ConversionChoice bare = Choose("gar\xC3\xA7on\n", "");
  const ConversionChoice named = Choose("gar\xC3\xA7on\n", "ISO-8859-1", ChoiceOptions{true, false});
  // mark asked: none, a mark, no mark.
  const struct {
    // A reference, so the choices above must outlive the table.
    const ConversionChoice& choice;
    std::optional<bool> mark;
    bool left;
  } cases[] = {
      {marked, std::nullopt, true}, {marked, true, true},  {marked, false, false},
      {bare, std::nullopt, true},   {bare, true, false},   {bare, false, true},
      {named, std::nullopt, false}, {named, false, false},
  };
  // Input already in UTF-8 is left alone if no wish is given or if the wish matches what it has: a
  // marked file stays under true and changes under false, a bare one the other way round. The
  // named choice is left alone under neither setting tried. In the message, -1 stands for no wish.
  for (const auto& c : cases)
    EXPECT_EQ(c.choice.LeavesAsItIs(c.mark), c.left)
        << Tarsel::Core::DecisionBasisName(c.choice.basis) << " mark " << (c.mark ? int(*c.mark) : -1);
}

TEST(ChooseConversion, ANameNoConverterReadsIsRefusedFirst) {
  // The text is plain ASCII, which is UTF-8 under any known name, so the throw shows that content
  // does not excuse an unknown one.
  EXPECT_THROW(Choose("plain\n", "NO-SUCH-CHARSET"), Tarsel::Core::UnsupportedCharset);
}

} // namespace
