// Every encoder path this machine runs gives the scalar path's bytes and
// stops where it stops; the scalar path gives what iconv gives from UTF-8,
// and stops where iconv does.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"
#include "../support/Utf16Text.h"
#include "kernels/KernelDispatch.h"
#include "kernels/Utf16Encode.h"

using Tarsel::Core::kernels::ByteOrder;
using Tarsel::Core::kernels::EncoderFor;
using Tarsel::Core::kernels::kEncoderSlack;
using Tarsel::Core::kernels::KernelStatus;
using Tarsel::Core::kernels::NameOf;
using Tarsel::Core::kernels::Utf16EncodePaths;
using Tarsel::Core::kernels::Utf16EncodeResult;
using Tarsel::Core::kernels::VectorUnit;
using testing_support::AppendUtf8;
using testing_support::Hex;

namespace {

struct Encoded {
  std::string bytes;
  KernelStatus status = KernelStatus::Ok;
  std::size_t read = 0;

  bool operator==(const Encoded& other) const {
    return bytes == other.bytes && status == other.status && read == other.read;
  }
};

std::string Describe(const Encoded& encoded) {
  const char* status = encoded.status == KernelStatus::Ok ? "ok" : encoded.status == KernelStatus::CutAtEnd ? "cut" : "invalid";
  return std::string(status) + " after " + std::to_string(encoded.read) + " bytes: " + Hex(encoded.bytes);
}

Encoded Encode(VectorUnit unit, ByteOrder order, const std::string& utf8) {
  // Filled, so that bytes a path writes past what it counts do not pass
  // for a match by chance.
  std::string out(2 * utf8.size() + kEncoderSlack, '\x5A');
  const Utf16EncodeResult result = EncoderFor(unit, order)(reinterpret_cast<const unsigned char*>(utf8.data()),
                                                           utf8.size(), reinterpret_cast<unsigned char*>(out.data()));
  Encoded encoded;
  encoded.bytes.assign(out.data(), result.written);
  encoded.status = result.status;
  encoded.read = result.read;
  return encoded;
}

// The scalar path against iconv: the same text, or the same place to stop
// and the same text before it.
void ExpectAsIconv(ByteOrder order, const std::string& utf8, const Encoded& scalar, const std::string& what) {
  const char* charset = order == ByteOrder::LittleEndian ? "UTF-16LE" : "UTF-16BE";
  const testing_support::IconvOutcome iconv = testing_support::IconvFromUtf8WholeInput(charset, utf8).value();
  if (iconv.text) {
    EXPECT_EQ(scalar.status, KernelStatus::Ok) << what << ": iconv takes it; " << Describe(scalar);
    EXPECT_EQ(Hex(scalar.bytes), Hex(*iconv.text)) << what;
    return;
  }
  ASSERT_NE(scalar.status, KernelStatus::Ok) << what << ": iconv stops at " << iconv.stoppedAt;
  EXPECT_EQ(scalar.read, iconv.stoppedAt) << what;
  EXPECT_EQ(scalar.status == KernelStatus::CutAtEnd, iconv.incomplete) << what << ": " << Describe(scalar);
  EXPECT_EQ(Hex(scalar.bytes), Hex(testing_support::IconvFromUtf8(charset, utf8.substr(0, scalar.read)).value())) << what;
}

void ExpectEveryPathAgrees(const std::string& utf8, const std::string& what) {
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
    const std::string how = what + (order == ByteOrder::BigEndian ? ", big-endian" : "");
    const Encoded expected = Encode(VectorUnit::None, order, utf8);
    ExpectAsIconv(order, utf8, expected, how);
    for (const VectorUnit unit : Utf16EncodePaths()) {
      const Encoded encoded = Encode(unit, order, utf8);
      EXPECT_TRUE(encoded == expected) << NameOf(unit) << ", " << how << ": " << Describe(encoded) << " against "
                                       << Describe(expected);
    }
  }
}

// Text of the lengths the paths tell apart: long ASCII runs, and one to
// four bytes a character mixed in.
std::string RandomText(std::mt19937& random, std::size_t characters) {
  std::string text;
  for (std::size_t i = 0; i < characters; ++i) {
    switch (random() % 6) {
    case 0:
    case 1:
    case 2: AppendUtf8(text, 0x20 + random() % 0x5F); break;
    case 3: AppendUtf8(text, 0x80 + random() % 0x780); break;
    case 4: {
      char32_t c = 0x800 + random() % 0xF800;
      if (c >= 0xD800 && c < 0xE000)
        c -= 0x800;
      AppendUtf8(text, c);
      break;
    }
    default: AppendUtf8(text, 0x10000 + random() % 0x100000); break;
    }
  }
  return text;
}

} // namespace

TEST(Utf16EncodePaths, WellFormedTextOfEveryLength) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomText(random, random() % 200);
    ExpectEveryPathAgrees(text, "round " + std::to_string(round));
  }
  ExpectEveryPathAgrees(std::string(1000, 'a'), "ASCII alone");
}

// A sequence that is not UTF-8 at every place of a text, and the end of
// the text cutting a sequence: every path stops at it, as iconv does.
TEST(Utf16EncodePaths, StopsAtEveryBrokenSequenceWhereverItStands) {
  // A lone continuation, a lead that begins nothing, overlong forms, a
  // surrogate, past U+10FFFF, a lead whose sequence a letter breaks.
  const std::string broken[] = {"\x80", "\xFF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                "\xF4\x90\x80\x80", "\xE4\xB8" "a", "\xF0\x9F\x98" "a"};
  std::mt19937 random(11);
  const std::string text = RandomText(random, 40) + std::string(40, 'x') + RandomText(random, 30);
  for (const std::string& sequence : broken)
    for (std::size_t at = 0; at <= text.size(); ++at) {
      std::string input = text;
      input.insert(at, sequence);
      ExpectEveryPathAgrees(input, Hex(sequence) + " at " + std::to_string(at));
    }
  // The end cuts a sequence of two, three or four bytes.
  for (const std::string cut : {"\xD0", "\xE4\xB8", "\xF0\x9F\x98"})
    for (std::size_t length = 0; length < 70; ++length)
      ExpectEveryPathAgrees(text.substr(0, length) + cut, Hex(cut) + " after " + std::to_string(length));
}
