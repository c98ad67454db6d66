#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <Tarsel/Exception.h>
#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>
#include <utf8.h>

#include "../support/CaughtException.h"
#include "../support/ChildProcess.h"
#include "../support/Iconv.h"
#include "../support/TestFiles.h"
#include "../support/Utf16Text.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::IOException;
using testing_support::Bytes;
using testing_support::CaughtIOException;
using testing_support::CaughtThroughExceptionPtr;
using testing_support::Hex;
using testing_support::IconvToUtf8;
using testing_support::ReadFile;
using testing_support::ReportUnderFileSizeLimit;
using testing_support::TemporaryDirectory;

namespace {

constexpr const char* kFunction =
    "static void Tarsel::Core::CharsetEncoding::Utf8FromUtf16(const Tarsel::ioPath &, const Tarsel::ioPath &)";

struct Outcome {
  std::string output;
  std::optional<std::uint16_t> invalidUnit; // set when the conversion threw invalid_utf16
  std::uint64_t invalidOffset = 0;          // where the invalid sequence begins
  std::uint64_t converted = 0;              // input bytes whose text the output holds
};

Outcome Convert(const TemporaryDirectory& directory, const std::string& input) {
  const std::string in = directory.Write("in", input);
  const std::string out = directory / "out";
  Outcome outcome;
  try {
    CharsetEncoding::Utf8FromUtf16(ioPath(in), ioPath(out));
  } catch (const Tarsel::Core::InvalidUtf16Sequence& error) {
    outcome.invalidUnit = error.utf16_word();
    outcome.invalidOffset = error.byte_offset();
    outcome.converted = error.converted_bytes();
    EXPECT_STREQ(error.what(), "Invalid UTF-16");
  }
  outcome.output = ReadFile(out).value_or("<no output file>");
  return outcome;
}

std::string Units(std::size_t count, const std::string& unit) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i)
    bytes += unit;
  return bytes;
}

// What a write to /dev/full must carry when Utf8FromUtf16 itself throws it:
// the description, the system's reason, the call stack and its throw site.
void ExpectAFullDeviceFromTheConversion(const IOException& exception) {
  const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(exception);
  const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
  const char* const* function = boost::get_error_info<boost::throw_function>(exception);
  const char* const* file = boost::get_error_info<boost::throw_file>(exception);
  const int* line = boost::get_error_info<boost::throw_line>(exception);
  ASSERT_TRUE(description && error && function && file && line) << "a detail is missing";
  EXPECT_EQ(*description, "Write '/dev/full' failed");
  EXPECT_EQ(*error, ENOSPC);
  EXPECT_NE(boost::get_error_info<Tarsel::ErrorCallStack>(exception), nullptr);
  EXPECT_STREQ(*function, kFunction);
  // The compiled path of the source that holds the conversion.
  const std::string site = "/Core/CharsetRecode/DetectCharsetEncoding.cpp";
  const std::string thrownFrom = *file;
  EXPECT_TRUE(thrownFrom.size() >= site.size() && thrownFrom.compare(thrownFrom.size() - site.size(), site.size(), site) == 0)
      << thrownFrom;
  EXPECT_GT(*line, 0);
}

} // namespace

TEST(Utf8FromUtf16, ConvertsEachByteLevelCase) {
  struct Case {
    const char* input;
    const char* output;
    std::optional<std::uint16_t> invalidUnit;
  };
  const Case cases[] = {
      {"", "EF BB BF", {}},
      {"FF FE", "EF BB BF", {}},
      {"FE FF", "EF BB BF", {}},
      {"41", "EF BB BF", {}},
      {"FF FE 41 00 42 00", "EF BB BF 41 42", {}},
      {"41 00 42 00", "EF BB BF 41 42", {}},
      {"FF FE 41 00 42", "EF BB BF 41", {}},                  // the odd last byte carries no unit
      {"FF FE FF FE 41 00", "EF BB BF EF BB BF 41", {}},      // a second mark is U+FEFF
      {"FF FE 00 00", "EF BB BF 00", {}},                     // U+0000
      {"FF FE FE FF", "EF BB BF EF BF BE", {}},               // U+FFFE
      {"FF FE FF FF", "EF BB BF EF BF BF", {}},               // U+FFFF
      {"FF FE E9 00 3A 04 2C 67", "EF BB BF C3 A9 D0 BA E6 9C AC", {}},
      {"FF FE 3D D8 00 DE", "EF BB BF F0 9F 98 80", {}},      // a surrogate pair
      {"00 41", "EF BB BF E4 84 80", {}},                     // no mark: low byte first
      {"FF FE 00 DC", "EF BB BF", 0xDC00},                    // a lone trail surrogate
      // A lead surrogate at the end: what came before it was written while
      // the lead waited for a trail unit that never came.
      {"FF FE 41 00 3D D8", "EF BB BF 41", 0xD83D},
      {"FF FE 41 00 3D D8 42", "EF BB BF 41", 0xD83D}, // ... with an odd byte after it
      {"FF FE 41 00 00 DC", "EF BB BF", 0xDC00},              // the chunk is not written at all
      {"FF FE 3D D8 41 00", "EF BB BF", 0x0041},              // a lead before a non-trail unit
      {"FF FE 3D D8 3D D8 00 DE", "EF BB BF", 0xD83D},        // a lead before another lead
      // Big-endian after its mark.
      {"FE FF 00 41 00 42", "EF BB BF 41 42", {}},
      {"FE FF 00 E9 04 3A 67 2C", "EF BB BF C3 A9 D0 BA E6 9C AC", {}},
      {"FE FF D8 3D DE 00", "EF BB BF F0 9F 98 80", {}},
      {"FE FF FE FF 00 41", "EF BB BF EF BB BF 41", {}},
      {"FE FF 00 41 00", "EF BB BF 41", {}},
      {"FE FF DC 00", "EF BB BF", 0xDC00},
      {"FE FF 00 41 D8 3D", "EF BB BF 41", 0xD83D},
      {"FE FF D8 3D 00 41", "EF BB BF", 0x0041},
  };
  const TemporaryDirectory directory;
  for (const Case& c : cases) {
    const Outcome outcome = Convert(directory, Bytes(c.input));
    EXPECT_EQ(Hex(outcome.output), Hex(Bytes(c.output))) << "input " << c.input;
    EXPECT_EQ(outcome.invalidUnit, c.invalidUnit) << "input " << c.input;
  }
}

TEST(Utf8FromUtf16, NamesWhereTheInvalidSequenceBeginsAndHowMuchWasConverted) {
  const std::string a = std::string("A") + '\0';
  struct Case {
    std::string input;
    std::uint16_t unit;
    std::uint64_t offset;    // of the lead of a broken pair, of a lone trail; the mark counts
    std::uint64_t converted; // the chunk that holds the sequence is not written
  };
  const Case cases[] = {
      {Bytes("FF FE 00 DC"), 0xDC00, 2, 2},
      {Bytes("FF FE 41 00 00 D8 42 00"), 0x0042, 4, 2},
      {Bytes("FF FE 41 00 00 DC"), 0xDC00, 4, 2},
      {Bytes("FF FE 41 00 3D D8"), 0xD83D, 4, 4}, // the lead waited for the next read, which was the end
      {Bytes("FF FE 3D D8 3D D8 00 DE"), 0xD83D, 2, 2},
      {Bytes("00 DC"), 0xDC00, 0, 0},
      {Bytes("41 00 3D D8 41 00"), 0x0041, 2, 0},
      {Bytes("FE FF 00 41 DC 00"), 0xDC00, 4, 2},
      {Bytes("FE FF D8 3D 00 41"), 0x0041, 2, 2},
      // The first chunk holds bytes 2 to 4097 after a mark: its last unit a lead, held back.
      {Bytes("FF FE") + Units(2047, a) + Bytes("3D D8") + a, 0x0041, 4096, 4096},
      {Bytes("FF FE") + Units(2048, a) + Bytes("00 DC"), 0xDC00, 4098, 4098},
      {Bytes("FF FE") + Units(3000, a) + Bytes("00 DC"), 0xDC00, 6002, 4098},
      {Bytes("FE FF") + Units(3000, std::string("\0A", 2)) + Bytes("DC 00"), 0xDC00, 6002, 4098},
      {Units(2048, a) + Bytes("00 DC"), 0xDC00, 4096, 4096},
  };
  const TemporaryDirectory directory;
  for (const Case& c : cases) {
    const Outcome outcome = Convert(directory, c.input);
    const std::string name = Hex(c.input.substr(0, 8)) + "... of " + std::to_string(c.input.size()) + " bytes";
    ASSERT_TRUE(outcome.invalidUnit) << name;
    EXPECT_EQ(*outcome.invalidUnit, c.unit) << name;
    EXPECT_EQ(outcome.invalidOffset, c.offset) << name;
    EXPECT_EQ(outcome.converted, c.converted) << name;
    // The output holds the text of exactly those bytes: each 'A' is one.
    const std::uint64_t mark = c.input.compare(0, 2, Bytes("FF FE")) == 0 || c.input.compare(0, 2, Bytes("FE FF")) == 0 ? 2 : 0;
    EXPECT_EQ(outcome.output.size(), 3 + (c.converted - mark) / 2) << name;
  }
}

TEST(Utf8FromUtf16, JoinsASurrogatePairAcrossTheChunkBoundary) {
  const TemporaryDirectory directory;
  const std::string a = std::string("A") + '\0';
  const std::string pair = Bytes("3D D8 00 DE");
  const std::string expected = Bytes("EF BB BF") + std::string(2047, 'A') + Bytes("F0 9F 98 80") + "A";
  // After a mark the first chunk holds bytes 2 to 4097: the lead unit is its last.
  EXPECT_EQ(Hex(Convert(directory, Bytes("FF FE") + Units(2047, a) + pair + a).output), Hex(expected));
  // Without one the first chunk holds bytes 0 to 4095.
  EXPECT_EQ(Hex(Convert(directory, Units(2047, a) + pair + a).output), Hex(expected));
  // A lead that ends the first chunk and the file is still reported as such.
  const Outcome cut = Convert(directory, Bytes("FF FE") + Units(2047, a) + Bytes("3D D8"));
  EXPECT_EQ(cut.invalidUnit, std::optional<std::uint16_t>(0xD83D));
  EXPECT_EQ(cut.output, Bytes("EF BB BF") + std::string(2047, 'A'));
  // And one followed by no trail unit in the next chunk names that unit.
  const Outcome broken = Convert(directory, Bytes("FF FE") + Units(2047, a) + Bytes("3D D8") + a);
  EXPECT_EQ(broken.invalidUnit, std::optional<std::uint16_t>(0x0041));
  EXPECT_EQ(broken.output, Bytes("EF BB BF") + std::string(2047, 'A'));
  // Two leads that end a chunk: the second is the unit that breaks the first.
  const Outcome leads = Convert(directory, Bytes("FF FE") + Units(2046, a) + Bytes("00 D8 FF DB 00 DC"));
  EXPECT_EQ(leads.invalidUnit, std::optional<std::uint16_t>(0xDBFF));
  EXPECT_EQ(leads.output, Bytes("EF BB BF"));
}

TEST(Utf8FromUtf16, AgreesWithIconvOnLongRandomText) {
  std::mt19937 random(20261222);
  // Mostly ASCII, some Latin, Cyrillic and CJK, and pairs beyond the BMP.
  std::uniform_int_distribution<int> kind(0, 9);
  std::string input;
  while (input.size() < 300 * 1024) {
    const int k = kind(random);
    testing_support::AppendUtf16Le(input, k < 5   ? 0x20 + random() % 0x5F
                                          : k < 7 ? 0xA0 + random() % 0x500
                                          : k < 9 ? 0x4E00 + random() % 0x5000
                                                  : 0x10000 + random() % 0xFFFFF);
  }
  const TemporaryDirectory directory;
  const Outcome outcome = Convert(directory, input);
  ASSERT_FALSE(outcome.invalidUnit);
  EXPECT_TRUE(outcome.output == Bytes("EF BB BF") + IconvToUtf8("UTF-16LE", input).value()) << "the conversions differ";
}

TEST(Utf8FromUtf16, AFailedMarkWriteThrowsFromTheMarkSite) {
  const TemporaryDirectory directory;
  // Invalid input: had it been read, the decoder would have thrown first.
  const std::string in = directory.Write("in", Bytes("FF FE 00 DC"));
  const IOException exception =
      CaughtIOException([&] { CharsetEncoding::Utf8FromUtf16(ioPath(in), ioPath("/dev/full")); });
  ExpectAFullDeviceFromTheConversion(exception);
}

TEST(Utf8FromUtf16, AFileSizeLimitIsReportedWithItsReasonAndKeepsWhatWasWritten) {
  const std::string a = std::string("A") + '\0';
  struct Case {
    const char* what;
    std::size_t units;
    rlim_t limit;
    const char* throwFile; // where the failure shows
  };
  const Case cases[] = {
      // All of it waits in the stream's buffer: the limit is met as it is written out.
      {"at the finish", 3 * 2048, 3 + 2 * 2048 + 100, "host/io/DataOutputFile.cpp"},
      // The buffer fills on the way: a chunk's write reports it.
      {"at a chunk", 300 * 1024, 1000, "Core/CharsetRecode/DetectCharsetEncoding.cpp"},
  };
  const TemporaryDirectory directory;
  // The mark site's line, for comparison.
  const IOException markFailure =
      CaughtIOException([&] { CharsetEncoding::Utf8FromUtf16(ioPath(directory.Write("a", a)), ioPath("/dev/full")); });
  const int markLine = *boost::get_error_info<boost::throw_line>(markFailure);

  for (const Case& c : cases) {
    const std::string in = directory.Write("in", Units(c.units, a));
    const std::string out = directory / "out";
    const std::string report = ReportUnderFileSizeLimit(c.limit, [&]() -> std::string {
      const IOException exception = CaughtIOException([&] { CharsetEncoding::Utf8FromUtf16(ioPath(in), ioPath(out)); });
      const int* error = boost::get_error_info<boost::errinfo_errno>(exception);
      const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(exception);
      const char* const* file = boost::get_error_info<boost::throw_file>(exception);
      const int* line = boost::get_error_info<boost::throw_line>(exception);
      if (error == nullptr || description == nullptr || file == nullptr || line == nullptr)
        return "not every detail is there";
      const std::string where = std::string(*file).find(c.throwFile) != std::string::npos ? "in place" : *file;
      return where + (*line == markLine ? " at the mark site " : " ") + *description + ": " + std::strerror(*error);
    });
    EXPECT_EQ(report, "in place Write '" + out + "' failed: " + std::strerror(EFBIG)) << c.what;
    const std::string full = Bytes("EF BB BF") + std::string(c.units, 'A');
    EXPECT_TRUE(ReadFile(out) == full.substr(0, c.limit)) << c.what << ": the file does not hold all that fit";
  }
}

TEST(Utf8FromUtf16, NeverEmptiesTheInputWhileTheOutputPathChangesUnderIt) {
  const TemporaryDirectory directory;
  const std::string content = Bytes("FF FE") + Units(5000, Bytes("3A 04"));
  const std::string in = directory.Write("in", content);
  const std::string out = directory / "out";
  const std::string next = directory / "next";

  // In a child whose files cannot grow far: a conversion that empties its
  // input goes on reading its own output.
  const std::string report = ReportUnderFileSizeLimit(1 << 20, [&] {
    std::atomic<bool> done{false};
    // The output path is a link to the input, then a regular file, and so
    // on, all the while.
    std::thread flipper([&] {
      for (bool toInput = true; !done; toInput = !toInput) {
        if (toInput)
          ::symlink(in.c_str(), next.c_str());
        else
          directory.Write("next", "");
        ::rename(next.c_str(), out.c_str());
      }
    });
    int converted = 0, refused = 0;
    for (int round = 0; round < 400 && ReadFile(in) == content; ++round) {
      try {
        CharsetEncoding::Utf8FromUtf16(ioPath(in), ioPath(out));
        ++converted;
      } catch (const IOException&) {
        ++refused; // onto itself
      }
    }
    done = true;
    flipper.join();
    return std::string(ReadFile(in) == content ? "kept" : "CHANGED") + (converted > 0 ? " converted" : "") +
           (refused > 0 ? " refused" : "");
  });
  // Both outcomes must have come up, or the test did not race.
  EXPECT_EQ(report, "kept converted refused");
  EXPECT_TRUE(ReadFile(in) == content);
}

TEST(Utf8FromUtf16, AnInputThatCannotBeOpenedCreatesNoOutput) {
  const TemporaryDirectory directory;
  EXPECT_THROW(CharsetEncoding::Utf8FromUtf16(ioPath(directory / "missing"), ioPath(directory / "out")), IOException);
  EXPECT_FALSE(ReadFile(directory / "out"));
}

TEST(Utf8FromUtf16, RefusesToConvertAFileOntoItself) {
  const TemporaryDirectory directory;
  const std::string content = Bytes("FF FE 41 00 42 00");
  const std::string path = directory.Write("text", content);
  ASSERT_EQ(::symlink(path.c_str(), (directory / "link").c_str()), 0);
  for (const std::string& out : {path, directory / "link", directory.path() + "/./text"}) {
    const IOException exception = CaughtIOException([&] { CharsetEncoding::Utf8FromUtf16(ioPath(path), ioPath(out)); });
    const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(exception);
    ASSERT_NE(description, nullptr);
    EXPECT_NE(description->find(path), std::string::npos) << *description;
    EXPECT_EQ(ReadFile(path), content) << "converting onto " << out << " touched the input";
  }
}

TEST(Utf8FromUtf16, ItsExceptionSurvivesAnExceptionPtr) {
  const TemporaryDirectory directory;
  const std::string in = directory.Write("in", Bytes("FF FE 41 00"));
  const IOException exception =
      CaughtThroughExceptionPtr([&] { CharsetEncoding::Utf8FromUtf16(ioPath(in), ioPath("/dev/full")); });
  ExpectAFullDeviceFromTheConversion(exception);
}
