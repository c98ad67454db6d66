// The C interface over the library: its answers are the library's, its
// failures codes with their messages, and nothing it is handed is lost or
// leaked.

#include <CharsetRecode/charsetrecode.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"

using testing_support::Bytes;
using testing_support::IconvFromUtf8;
using testing_support::IconvToUtf8;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

// The folder of sample texts comes from the build as a macro. The files are named by language and
// charset.
const std::string kCorpus = CHARSETRECODE_CORPUS_DIR;

// The library allocates decisions, errors and buffers, and each has its own function to free it.
// These deleters let a unique_ptr do so on every way out of a test, a failed assertion included.
struct DecisionFree {
  void operator()(charsetrecode_decision* decision) const { charsetrecode_decision_free(decision); }
};
struct ErrorFree {
  void operator()(charsetrecode_error* error) const { charsetrecode_error_free(error); }
};
struct BufferFree {
  void operator()(char* buffer) const { charsetrecode_free(buffer); }
};
using Decision = std::unique_ptr<charsetrecode_decision, DecisionFree>;
using Error = std::unique_ptr<charsetrecode_error, ErrorFree>;

// Makes a NULL string printable, since building a std::string from one is undefined.
std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

// What a decision says, in one line to compare.
std::string Said(const charsetrecode_decision* decision) {
  // NULL answers show up as "(null)", so a line tells a missing charset or language apart from an
  // empty one.
  return Text(charsetrecode_decision_charset(decision)) + " " + Text(charsetrecode_decision_basis(decision)) + " " +
         Text(charsetrecode_decision_language(decision)) + " binary=" +
         std::to_string(charsetrecode_decision_binary(decision));
}

// A conversion of bytes, as a test sees it.
struct Converted {
  charsetrecode_status status;
  // Empty both when no buffer came back and when an empty one did. The status tells them apart.
  std::string bytes;
  // Empty when the library gave no error object.
  std::string message;
  charsetrecode_counts counts;
};

// Calls the C function with every output asked for, takes ownership of what it returns and copies
// it out, so that a test handles plain values only.
Converted ConvertBuffer(const std::string& input, const char* from, const char* to, unsigned flags = 0) {
  char* output = nullptr;
  size_t size = 0;
  charsetrecode_counts counts{};
  charsetrecode_error* error = nullptr;
  const charsetrecode_status status =
      charsetrecode_convert_buffer(input.data(), input.size(), from, to, flags, &output, &size, &counts, &error);
  // Owned before anything is checked, so the buffer and the error are freed whatever the checks
  // below find.
  const std::unique_ptr<char, BufferFree> owned(output);
  const Error failure(error);
  Converted converted{status, output != nullptr ? std::string(output, size) : "", "", counts};
  if (failure) {
    // The code kept in the error must be the one the call returned.
    EXPECT_EQ(charsetrecode_error_status(failure.get()), status);
    converted.message = charsetrecode_error_message(failure.get());
  }
  if (output != nullptr) {
    // The buffer ends with a zero byte that the size doesn't count, so C code may also use it as a
    // string.
    EXPECT_EQ(output[size], '\0');
  }
  return converted;
}

struct DecisionCase {
  const char* name;
  std::string bytes;
  // The line that Said must give: charset, basis, language and the binary flag.
  const char* said;
};

// Each input decided three ways, from a file, a descriptor and a buffer,
// with the same answer.
TEST(CInterfaceDecision, AFileADescriptorAndABufferAreDecidedAlike) {
  const TemporaryDirectory directory;
  // The basis differs by case: the two Russian texts are decided by their content, the third by
  // its leading FE FF mark, which names big-endian UTF-16, and the empty one by having nothing to
  // read. Binary data gets no charset at all.
  const std::vector<DecisionCase> cases = {
      {"koi8-r", *ReadFile(kCorpus + "/russian/KOI8-R.txt"), "KOI8-R content ru binary=0"},
      {"windows-1251", *ReadFile(kCorpus + "/russian/WINDOWS-1251.txt"), "WINDOWS-1251 content ru binary=0"},
      {"utf-16 mark", Bytes("FE FF 00 41 04 3F"), "UTF-16BE mark (null) binary=0"},
      {"empty", "", "ASCII empty input (null) binary=0"},
      {"binary", Bytes("00 01 02 03 89 50 4E 47 00 00 00 0D 49 48 44 52 00 00 00 10"), "(null) content (null) binary=1"},
  };
  for (const DecisionCase& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string path = directory.Write(each.name, each.bytes);
    charsetrecode_decision* decided = nullptr;
    // The last argument, for the error, may be NULL when the caller needs only the status.
    ASSERT_EQ(charsetrecode_decide_file(path.c_str(), &decided, nullptr), CHARSETRECODE_OK);
    const Decision byFile(decided);
    EXPECT_EQ(Said(byFile.get()), each.said);

    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(charsetrecode_decide_descriptor(descriptor, &decided, nullptr), CHARSETRECODE_OK);
    const Decision byDescriptor(decided);
    // The descriptor stays the caller's, open, where it stood.
    EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 0);
    char first = 0;
    // Reading one byte shows that the descriptor still works and stands at the start: it gets a
    // byte, or none for the empty input. The close after it would fail had the library closed the
    // descriptor already.
    EXPECT_EQ(::read(descriptor, &first, 1), each.bytes.empty() ? 0 : 1);
    EXPECT_EQ(::close(descriptor), 0);
    EXPECT_EQ(Said(byDescriptor.get()), each.said);

    ASSERT_EQ(charsetrecode_decide_buffer(each.bytes.data(), each.bytes.size(), &decided, nullptr), CHARSETRECODE_OK);
    const Decision byBuffer(decided);
    EXPECT_EQ(Said(byBuffer.get()), each.said);
    // The margin is a number that Said leaves out, so it is compared separately.
    EXPECT_EQ(charsetrecode_decision_margin(byBuffer.get()), charsetrecode_decision_margin(byFile.get()));
    // No answer says why; an answer by its content has a margin.
    if (charsetrecode_decision_charset(byBuffer.get()) == nullptr) {
      // Only the binary case comes here, its charset being NULL.
      EXPECT_NE(charsetrecode_decision_reason(byBuffer.get()), nullptr);
    } else if (std::string(charsetrecode_decision_basis(byBuffer.get())) == "content") {
      EXPECT_GT(charsetrecode_decision_margin(byBuffer.get()), 0);
    }
  }
}

TEST(CInterfaceDecision, AMissingFileIsAnIoErrorThatNamesIt) {
  charsetrecode_decision* decided = nullptr;
  charsetrecode_error* error = nullptr;
  // The folder doesn't exist either, so the open fails with ENOENT, whose text ends the message
  // below.
  EXPECT_EQ(charsetrecode_decide_file("/nonexistent/notes.txt", &decided, &error), CHARSETRECODE_ERROR_IO);
  const Error failure(error);
  // A failed call leaves the caller's pointer NULL, so there is no decision to free.
  EXPECT_EQ(decided, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::string(charsetrecode_error_message(error)),
            "Cannot open '/nonexistent/notes.txt': No such file or directory");
}

struct ConversionCase {
  const char* from; // nullptr: decided
  const char* to;   // nullptr: UTF-8
  std::string utf8; // the text
};

// Both ways, against iconv: the bytes written are iconv's.
TEST(CInterfaceConversion, ABufferConvertsAsIconvConverts) {
  const std::string russian = *ReadFile(kCorpus + "/russian/UTF-8.txt");
  const std::string greek = *ReadFile(kCorpus + "/greek/UTF-8.txt");
  // The pairs cover UTF-8 as source and as target, one legacy charset to another, and UTF-16 in
  // both byte orders. The last two rows name no source.
  const std::vector<ConversionCase> cases = {
      {"KOI8-R", nullptr, russian},      {"WINDOWS-1251", "UTF-8", russian}, {"UTF-8", "WINDOWS-1251", russian},
      {"UTF-8", "KOI8-R", russian},      {"ISO-8859-7", "UTF-16LE", greek},  {"UTF-8", "ISO-8859-7", greek},
      {"WINDOWS-1251", "IBM866", russian}, {nullptr, "UTF-16BE", greek},   {nullptr, nullptr, russian},
  };
  for (const ConversionCase& each : cases) {
    // Used to make the input and to label the case. Where the row names no source the input is
    // UTF-8, and the library has to find that out itself.
    const std::string from = each.from != nullptr ? each.from : "UTF-8";
    const std::string to = each.to != nullptr ? each.to : "UTF-8";
    SCOPED_TRACE(from + " to " + to);
    const std::string input = *IconvFromUtf8(from, each.utf8);
    // The row's own pointers are passed and not the filled-in names, so NULL reaches the library
    // as its default.
    const Converted converted = ConvertBuffer(input, each.from, each.to);
    ASSERT_EQ(converted.status, CHARSETRECODE_OK) << converted.message;
    // The expected bytes are made straight from the UTF-8 text and not from the input, so an error
    // in reading the source shows as well.
    EXPECT_EQ(converted.bytes, *IconvFromUtf8(to, each.utf8));
    EXPECT_EQ(converted.counts.bytes_read, input.size());
    EXPECT_EQ(converted.counts.bytes_written, converted.bytes.size());
  }
}

TEST(CInterfaceConversion, ACharacterTheTargetLacksFailsOrIsReplacedOrDroppedAndCounted) {
  // The letter U+0151 stands twice, once after line ends and once as the last character, so that
  // place and counts can both be checked.
  const std::string text = "a\nb\nc\u0151d\u0151";
  const Converted failed = ConvertBuffer(text, "UTF-8", "WINDOWS-1252");
  EXPECT_EQ(failed.status, CHARSETRECODE_ERROR_UNREPRESENTABLE);
  EXPECT_EQ(failed.message, "'\u0151' (U+0151) at line 3, byte 5 has no form in WINDOWS-1252");
  // A failure hands over nothing, not even the part converted before it.
  EXPECT_EQ(failed.bytes, "");

  const Converted dropped = ConvertBuffer(text, "UTF-8", "WINDOWS-1252", CHARSETRECODE_DROP);
  ASSERT_EQ(dropped.status, CHARSETRECODE_OK) << dropped.message;
  EXPECT_EQ(dropped.bytes, "a\nb\ncd");
  EXPECT_EQ(dropped.counts.characters_dropped, 2u);
  EXPECT_EQ(dropped.counts.characters_replaced, 0u);

  const Converted replaced = ConvertBuffer(text, "UTF-8", "WINDOWS-1252", CHARSETRECODE_REPLACE);
  ASSERT_EQ(replaced.status, CHARSETRECODE_OK) << replaced.message;
  EXPECT_EQ(replaced.counts.characters_replaced, 2u);
  // Only the start is compared, which leaves open what stands in for the letter. The count above
  // proves that both were replaced.
  EXPECT_EQ(replaced.bytes.substr(0, 5), "a\nb\nc");
}

// A named charset is checked as the tool checks it: Greek named as KOI8-R
// is refused with both readings named, and converted as named when forced.
TEST(CInterfaceConversion, ANamedCharsetThatReadsNoLanguageIsRefusedUnlessForced) {
  // Greek in WINDOWS-1253, where nearly every byte also has a character in KOI8-R. The wrong name
  // is therefore no invalid input, and only the language can give it away.
  const std::string greek = *IconvFromUtf8("WINDOWS-1253", *ReadFile(kCorpus + "/greek/UTF-8.txt"));
  const Converted refused = ConvertBuffer(greek, "KOI8-R", nullptr);
  EXPECT_EQ(refused.status, CHARSETRECODE_ERROR_UNDECIDED);
  // Position 0 means that the message must begin with these words.
  EXPECT_EQ(refused.message.find("KOI8-R reads it as no language ("), 0u) << refused.message;
  EXPECT_NE(refused.message.find("reads it as Greek"), std::string::npos) << refused.message;
  EXPECT_EQ(refused.bytes, "");

  const Converted forced = ConvertBuffer(greek, "KOI8-R", nullptr, CHARSETRECODE_FORCE);
  ASSERT_EQ(forced.status, CHARSETRECODE_OK) << forced.message;
  // Forced, the result is the text as KOI8-R reads it, meaningless as Greek but exactly what was
  // asked for.
  EXPECT_EQ(forced.bytes, *IconvToUtf8("KOI8-R", greek));
}

struct FailureCase {
  const char* name;
  std::string input;
  const char* from;
  const char* to;
  unsigned flags;
  charsetrecode_status status;
  // NULL where the exact words aren't fixed. The message must then only speak of binary data.
  const char* message;
};

TEST(CInterfaceConversion, EachFailureHasItsCodeAndItsMessage) {
  // Every input is short and differs from a valid call in one respect. In the invalid one, "ab"
  // takes bytes 0 and 1, so the byte FF, which UTF-8 never uses, is told at byte 2.
  const std::vector<FailureCase> cases = {
      {"unknown source", "abc", "NO-SUCH-CHARSET", nullptr, 0, CHARSETRECODE_ERROR_UNSUPPORTED_CHARSET,
       "Cannot convert from NO-SUCH-CHARSET: iconv has no converter for it"},
      {"unknown target", "abc", "UTF-8", "NO-SUCH-CHARSET", 0, CHARSETRECODE_ERROR_UNSUPPORTED_CHARSET,
       "Cannot convert to NO-SUCH-CHARSET: iconv has no converter for it"},
      {"invalid input", "ab\xff", "UTF-8", "KOI8-R", 0, CHARSETRECODE_ERROR_INVALID_INPUT,
       "Invalid UTF-8 sequence at byte 2"},
      {"binary data", Bytes("00 01 02 03 89 50 4E 47 00 00 00 0D 49 48 44 52 00 00 00 10"), nullptr, nullptr, 0,
       CHARSETRECODE_ERROR_UNDECIDED, nullptr},
      {"empty name", "abc", "", nullptr, 0, CHARSETRECODE_ERROR_ARGUMENT, "from is an empty charset name"},
      {"both ways", "abc", "UTF-8", "KOI8-R", CHARSETRECODE_REPLACE | CHARSETRECODE_DROP,
       CHARSETRECODE_ERROR_ARGUMENT, "CHARSETRECODE_REPLACE and CHARSETRECODE_DROP exclude each other"},
      {"unknown flag", "abc", "UTF-8", "KOI8-R", 64, CHARSETRECODE_ERROR_ARGUMENT, "unknown flags 64"},
  };
  for (const FailureCase& each : cases) {
    SCOPED_TRACE(each.name);
    const Converted converted = ConvertBuffer(each.input, each.from, each.to, each.flags);
    EXPECT_EQ(converted.status, each.status);
    if (each.message != nullptr) {
      EXPECT_EQ(converted.message, each.message);
    } else {
      EXPECT_NE(converted.message.find("binary data"), std::string::npos) << converted.message;
    }
    // Each code also has a general text of its own, which must not be the one for success.
    EXPECT_STRNE(charsetrecode_status_message(each.status), charsetrecode_status_message(CHARSETRECODE_OK));
  }
}

TEST(CInterfaceConversion, AFileConvertsIntoAnotherAndNeverOntoItself) {
  const TemporaryDirectory directory;
  // The directory gets a copy, so the corpus isn't at risk when a file is converted onto itself
  // below.
  const std::string koi8 = directory.Write("letter.txt", *ReadFile(kCorpus + "/russian/KOI8-R.txt"));
  const std::string out = directory / "letter.cp866";
  charsetrecode_counts counts{};
  // The source charset is NULL and has to be decided from the file, and the error isn't asked for.
  ASSERT_EQ(charsetrecode_convert_file(koi8.c_str(), out.c_str(), nullptr, "IBM866", 0, &counts, nullptr),
            CHARSETRECODE_OK);
  EXPECT_EQ(ReadFile(out), ReadFile(kCorpus + "/russian/IBM866.txt"));
  // The count must agree with the size of the file on disk, so all of the output has arrived there
  // when the call returns.
  EXPECT_EQ(counts.bytes_written, ReadFile(out)->size());

  charsetrecode_error* error = nullptr;
  // Source and target are the same path. Opening it for writing in the usual way would empty it
  // before it was read, so the call has to be refused first.
  EXPECT_EQ(charsetrecode_convert_file(koi8.c_str(), koi8.c_str(), "KOI8-R", nullptr, 0, nullptr, &error),
            CHARSETRECODE_ERROR_ARGUMENT);
  const Error failure(error);
  EXPECT_EQ(std::string(charsetrecode_error_message(error)), "Cannot convert '" + koi8 + "' onto itself");
  // The refusal must leave the file byte for byte as it was.
  EXPECT_EQ(ReadFile(koi8), ReadFile(kCorpus + "/russian/KOI8-R.txt"));
}

// Each call leaves out or spoils one thing it needs: the path, the place for the result, the bytes
// behind a size of 1, the descriptor, the output buffer or the target path. All of them must
// return a code and not crash.
TEST(CInterfaceArguments, ANullWhereSomethingIsNeededIsAnArgumentError) {
  charsetrecode_decision* decided = nullptr;
  char* output = nullptr;
  size_t size = 0;
  EXPECT_EQ(charsetrecode_decide_file(nullptr, &decided, nullptr), CHARSETRECODE_ERROR_ARGUMENT);
  // Here the place for the decision is NULL, and without it the caller could never receive or free
  // the result.
  EXPECT_EQ(charsetrecode_decide_buffer("a", 1, nullptr, nullptr), CHARSETRECODE_ERROR_ARGUMENT);
  EXPECT_EQ(charsetrecode_decide_buffer(nullptr, 1, &decided, nullptr), CHARSETRECODE_ERROR_ARGUMENT);
  EXPECT_EQ(charsetrecode_decide_descriptor(-1, &decided, nullptr), CHARSETRECODE_ERROR_ARGUMENT);
  EXPECT_EQ(charsetrecode_convert_buffer("a", 1, nullptr, nullptr, 0, nullptr, &size, nullptr, nullptr),
            CHARSETRECODE_ERROR_ARGUMENT);
  EXPECT_EQ(charsetrecode_convert_file("a", nullptr, nullptr, nullptr, 0, nullptr, nullptr),
            CHARSETRECODE_ERROR_ARGUMENT);
  // Nothing to convert is an empty buffer, not a NULL one.
  ASSERT_EQ(charsetrecode_convert_buffer(nullptr, 0, "UTF-8", "KOI8-R", 0, &output, &size, nullptr, nullptr),
            CHARSETRECODE_OK);
  const std::unique_ptr<char, BufferFree> owned(output);
  // An empty result is still a buffer that the caller owns and must free, so a NULL output can't
  // be taken for it.
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(size, 0u);
  // The version the library reports must be the one the build gave this test.
  EXPECT_EQ(std::string(charsetrecode_version()), CHARSETRECODE_PROJECT_VERSION);
}

} // namespace
