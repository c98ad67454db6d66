// The stream form of Utf8FromUtf16: what the path form writes, from a pipe
// that can be read only once, and, unlike it, the text before an invalid
// sequence too, as iconv writes it.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>

#include <unistd.h>

#include <optional>
#include <random>
#include <string>
#include <thread>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Exception.h>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include "../support/CaughtException.h"
#include "../support/Iconv.h"
#include "../support/TestFiles.h"
#include "../support/Utf16Text.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;
using testing_support::Bytes;
using testing_support::Hex;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

struct Outcome {
  std::string output;
  std::optional<std::uint16_t> invalidUnit;
  std::uint64_t invalidOffset = 0;
  std::uint64_t ignored = 0;
};

// Through a pipe, which cannot seek: the mark is only looked at.
Outcome FromAPipe(const TemporaryDirectory& directory, const std::string& input, bool mark) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  std::thread writer([&] {
    (void)!::write(ends[1], input.data(), input.size());
    ::close(ends[1]);
  });
  Outcome outcome;
  {
    const auto in = DataInputFile::FromDescriptor(ends[0], ioPath("-"));
    const auto out = DataOutputFile::Create(ioPath(directory / "stream-out"));
    try {
      outcome.ignored = CharsetEncoding::Utf8FromUtf16(*in, *out, mark);
    } catch (const Tarsel::Core::InvalidUtf16Sequence& invalid) {
      outcome.invalidUnit = invalid.utf16_word();
      outcome.invalidOffset = invalid.byte_offset();
    }
  }
  writer.join();
  ::close(ends[0]);
  outcome.output = ReadFile(directory / "stream-out").value_or("<none>");
  return outcome;
}

Outcome ByPath(const TemporaryDirectory& directory, const std::string& input) {
  Outcome outcome;
  try {
    CharsetEncoding::Utf8FromUtf16(ioPath(directory.Write("in", input)), ioPath(directory / "path-out"));
  } catch (const Tarsel::Core::InvalidUtf16Sequence& invalid) {
    outcome.invalidUnit = invalid.utf16_word();
    outcome.invalidOffset = invalid.byte_offset();
  }
  outcome.output = ReadFile(directory / "path-out").value_or("<none>");
  return outcome;
}

} // namespace

TEST(Utf8FromUtf16Stream, WritesWhatThePathFormWritesAndTheTextBeforeAnInvalidSequence) {
  const std::string many = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i)
      text += Bytes("3A 04");
    return text;
  }();
  const std::string cases[] = {
      "",
      Bytes("FF FE"),
      Bytes("41"),
      Bytes("FF FE 41 00 42 00"),
      Bytes("41 00 42 00"),
      Bytes("FF FE 41 00 42"),
      Bytes("FF FE FF FE 41 00"),
      Bytes("FE FF 00 41 D8 3D DE 00"),
      Bytes("FF FE 3D D8 00 DE"),
      Bytes("FF FE 41 00 00 DC 42 00"),    // a lone trail
      Bytes("FF FE 41 00 3D D8 41 00"),    // a lead before a non-trail
      Bytes("FF FE 41 00 3D D8"),          // a lead at the end
      Bytes("FF FE") + many + Bytes("00 DC"), // the invalid unit chunks after the start
      Bytes("FF FE") + many + Bytes("3D D8 00 DE"),
  };
  for (const std::string& input : cases) {
    const TemporaryDirectory directory;
    const Outcome stream = FromAPipe(directory, input, true);
    const Outcome path = ByPath(directory, input);
    EXPECT_EQ(stream.invalidUnit, path.invalidUnit) << Hex(input.substr(0, 16));
    EXPECT_EQ(stream.invalidOffset, path.invalidOffset) << Hex(input.substr(0, 16));
    // The text before the sequence, as the path form writes it for the
    // input cut there.
    const std::string before = path.invalidUnit ? ByPath(directory, input.substr(0, path.invalidOffset)).output : path.output;
    EXPECT_EQ(Hex(stream.output), Hex(before)) << Hex(input.substr(0, 16));
    EXPECT_EQ(stream.ignored, !path.invalidUnit && input.size() % 2 != 0 ? 1u : 0u) << Hex(input.substr(0, 16));
  }
}

TEST(Utf8FromUtf16Stream, WithoutAMarkWritesNone) {
  const TemporaryDirectory directory;
  EXPECT_EQ(Hex(FromAPipe(directory, Bytes("FF FE 41 00"), false).output), "41");
  EXPECT_EQ(Hex(FromAPipe(directory, Bytes("FE FF 00 41"), false).output), "41");
  EXPECT_EQ(FromAPipe(directory, Bytes("FF FE"), false).output, "");
}

TEST(Utf8FromUtf16Stream, AFailedWriteIsToldByTheOutputAndTheStreamFormsThrowSite) {
  const TemporaryDirectory directory;
  const auto in = DataInputFile::Create(ioPath(directory.Write("in", Bytes("FF FE 41 00"))));
  const auto out = DataOutputFile::Create(ioPath("/dev/full"));
  const Tarsel::Core::IOException failure =
      testing_support::CaughtIOException([&] { CharsetEncoding::Utf8FromUtf16(*in, *out); });
  EXPECT_EQ(*boost::get_error_info<Tarsel::ErrorDescription>(failure), "Write '/dev/full' failed");
  EXPECT_STREQ(*boost::get_error_info<boost::throw_function>(failure),
               "static std::uint64_t Tarsel::Core::CharsetEncoding::Utf8FromUtf16(Tarsel::Core::DataInputFile &, "
               "Tarsel::Core::DataOutputFile &, bool)");
}

TEST(Utf8FromUtf16Stream, ChunksComeOutWholeWhereverTheOutputsBlocksEnd) {
  // Over two blocks of UTF-8, of one to four bytes a character: chunks of
  // every length meet the output stream's block ends at every offset.
  std::mt19937 random(20260214);
  std::uniform_int_distribution<int> kind(0, 9);
  std::string input = Bytes("FF FE");
  while (input.size() < 600 * 1024) {
    const int k = kind(random);
    testing_support::AppendUtf16Le(input, k < 4   ? 0x20 + random() % 0x5F
                                          : k < 6 ? 0x400 + random() % 0x100
                                          : k < 9 ? 0x4E00 + random() % 0x5000
                                                  : 0x10000 + random() % 0xFFFFF);
  }
  const std::string text = testing_support::IconvToUtf8("UTF-16", input).value();
  ASSERT_GT(text.size(), 2 * 256 * 1024u);
  const TemporaryDirectory directory;
  const std::string in = directory.Write("in", input);
  // What the stream had taken before: nothing (the first chunk goes
  // straight to the system), a little, or nearly a block.
  for (const std::size_t before : {0, 1, 3, 4095, 256 * 1024 - 6211, 256 * 1024 - 1, 256 * 1024 + 17}) {
    const std::string prefix(before, 'p');
    {
      const auto input = DataInputFile::Create(ioPath(in));
      const auto output = DataOutputFile::Create(ioPath(directory / "out"));
      ASSERT_EQ(output->Write(prefix.data(), prefix.size()), prefix.size());
      EXPECT_EQ(CharsetEncoding::Utf8FromUtf16(*input, *output, false), 0u);
    }
    EXPECT_TRUE(ReadFile(directory / "out") == prefix + text) << "after " << before << " bytes: the outputs differ";
  }
}
