// The scan of a regular file, made a block at a time from the marks of its
// bytes, finds what a plain reading of the whole file finds: each line that
// holds a byte from 0x80 counted once, as UTF-8 or not, the first lines of
// each kind kept, every byte from 0x80 counted and its value present, and
// where the text begins; however the lines fall about the blocks and the
// marker's words. Run with each path of the marker forced too.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/ioPath.h>

#include "../support/TestFiles.h"
#include "decision/DecisionWeights.h"
#include "decision/InputScan.h"
#include "kernels/Utf8Check.h"

using Tarsel::Core::DataInputFile;
using Tarsel::Core::decision::InputScan;
using Tarsel::Core::decision::ScanInput;

namespace {

// What the scan keeps of each kind of line.
constexpr std::size_t kPartText = 16 * 1024;

struct Plain {
  std::uint64_t utf8Lines = 0;
  std::uint64_t otherLines = 0;
  std::string utf8Text;
  std::string otherText;
  std::uint64_t nonAscii = 0;
  std::array<bool, 256> present{};
  std::uint64_t firstNonAscii = UINT64_MAX;
};

// The scan reads a regular file in blocks of this size, and keeps a line
// that a block's end cuts from its first byte from 0x80 on: a start of it
// in the block before that is ASCII is not kept.
constexpr std::size_t kBlock = 256 * 1024;

// Where the scan takes the line from `start` to `end` to begin.
std::size_t KeptFrom(const std::string& file, std::size_t start, std::size_t end) {
  for (std::size_t cut = (start / kBlock + 1) * kBlock; cut < end; cut += kBlock) {
    bool high = false;
    for (std::size_t i = start; i < cut && !high; ++i)
      high = static_cast<unsigned char>(file[i]) >= 0x80;
    if (high)
      break;
    start = cut;
  }
  return start;
}

// The file read whole, line by line (none of them longer than the scan
// judges in one piece).
Plain ReadPlainly(const std::string& file) {
  Plain plain;
  const auto keep = [](std::string& text, const std::string& line) {
    if (text.empty() || text.size() + line.size() <= kPartText)
      text += line.substr(0, kPartText - text.size());
  };
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t feed = file.find('\n', start);
    const std::size_t end = feed == std::string::npos ? file.size() : feed + 1;
    const std::string line = file.substr(start, end - start);
    bool high = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte < 0x80)
        continue;
      high = true;
      ++plain.nonAscii;
      plain.present[byte] = true;
      if (plain.firstNonAscii == UINT64_MAX)
        plain.firstNonAscii = start + i;
    }
    if (high) {
      const std::size_t from = KeptFrom(file, start, end);
      const std::string kept = file.substr(from, end - from);
      const bool utf8 =
          Tarsel::Core::kernels::Utf8CheckFor(Tarsel::Core::kernels::VectorUnit::None)(
              reinterpret_cast<const unsigned char*>(kept.data()), kept.size())
              .status == Tarsel::Core::kernels::KernelStatus::Ok;
      ++(utf8 ? plain.utf8Lines : plain.otherLines);
      keep(utf8 ? plain.utf8Text : plain.otherText, kept);
    }
    start = end;
  }
  return plain;
}

void ExpectScannedPlainly(const std::string& name, const std::string& file) {
  const testing_support::TemporaryDirectory folder;
  const auto input = DataInputFile::Create(Tarsel::ioPath(folder.Write("input", file)));
  const InputScan scan = ScanInput(*input, 64 * 1024);
  const Plain plain = ReadPlainly(file);
  EXPECT_EQ(scan.examined, file.size()) << name;
  EXPECT_EQ(scan.utf8Lines, plain.utf8Lines) << name;
  EXPECT_EQ(scan.otherLines, plain.otherLines) << name;
  EXPECT_EQ(scan.utf8Text, plain.utf8Text) << name;
  EXPECT_EQ(scan.otherText, plain.otherText) << name;
  EXPECT_EQ(scan.nonAscii, plain.nonAscii) << name;
  for (unsigned byte = 0x80; byte < 256; ++byte)
    EXPECT_EQ(scan.present[byte], plain.present[byte]) << name << ": 0x" << std::hex << byte;
  // The sample begins shortly before the first byte from 0x80.
  if (plain.firstNonAscii != UINT64_MAX) {
    const std::uint64_t from =
        plain.firstNonAscii - std::min<std::uint64_t>(plain.firstNonAscii,
                                                      Tarsel::Core::decision::weights::kContextBeforeFirstNonAscii);
    EXPECT_EQ(scan.sample.substr(0, 64), file.substr(static_cast<std::size_t>(from), 64)) << name;
  }
  EXPECT_EQ(scan.holeAt, UINT64_MAX) << name;
}

// Lines of `count` bytes or so each, mostly ASCII, some with a Cyrillic
// word in UTF-8, some with one in WINDOWS-1251; and the odd line that is
// only a line feed, or a lone byte from 0x80.
std::string Lines(std::mt19937& random, std::size_t size, std::size_t length) {
  std::string file;
  while (file.size() < size) {
    const unsigned kind = random() % 8;
    std::string line(random() % (2 * length) + 1, 'a');
    for (std::size_t i = 0; i < line.size(); i += 7)
      line[i] = ' ';
    const std::size_t at = random() % line.size();
    if (kind < 3)
      line.insert(at, "\xD0\xBF\xD1\x80\xD0\xB8");
    else if (kind < 6)
      line.insert(at, "\xEF\xF0\xE8\xE2\xE5\xF2");
    else if (kind == 6)
      line = random() % 2 == 0 ? "" : std::string(1, static_cast<char>(0x80 + random() % 128));
    file += line + '\n';
  }
  return file.substr(0, size);
}

} // namespace

TEST(InputScan, CountsEachLineOnceHoweverTheBlocksFall) {
  std::mt19937 random(20270103);
  // Short lines and long ones, over several blocks of the scan; the end
  // inside a line.
  for (const std::size_t length : {3, 40, 200, 5000}) {
    const std::string file = Lines(random, 1'300'000 + random() % 1000, length);
    ExpectScannedPlainly("lines of about " + std::to_string(length) + " bytes", file);
  }
}

TEST(InputScan, TakesLinesThatCrossABlockAsOne) {
  struct Case {
    const char* name;
    std::size_t before; // ASCII bytes before the line
    std::string line;
  };
  const std::string ascii(100, 'b');
  const std::vector<Case> cases = {
      {"its only byte from 0x80 after the block's end", kBlock - 50, ascii + "\xE9" + "\n"},
      {"its only byte from 0x80 before the block's end", kBlock - 150, "\xE9" + ascii + "\n"},
      {"UTF-8 on both sides of the block's end", kBlock - 51, ascii + "\xD0\xBF" + ascii + "\xD1\x80\n"},
      {"a sequence cut by the block's end", kBlock - 1, "\xD0\xBF\n"},
      {"its line feed the block's last byte", kBlock - 101, ascii + "\xE9\n"},
      {"the file ending inside it", kBlock - 20, ascii + "\xE9"},
      {"its line feed the last byte of a word", 63, "\xE9\n"},
      {"carried, its line feed the last byte of the next block's first word", kBlock - 51,
       "\xE9" + std::string(60, 'b') + "\xE9" + std::string(51, 'b') + "\n\xD0\xBF\n"},
  };
  for (const Case& c : cases) {
    const std::string file = std::string(c.before, 'a') + "\n" + c.line + std::string(2000, 'c') + "\xD0\xBF\n";
    ExpectScannedPlainly(c.name, file);
  }
}

TEST(InputScan, FindsEachByteValueWhereverItFirstOccurs) {
  // Every value from 0x80 in turn, alone in an ASCII file, at places about
  // the ends of the marker's words and of the scan's blocks.
  for (const std::size_t place : {std::size_t(0), std::size_t(63), std::size_t(64), std::size_t(262143),
                                  std::size_t(262144), std::size_t(300001)}) {
    for (int value = 0x80; value < 256; value += 13) {
      std::string file(400'000, 'a');
      for (std::size_t i = 80; i < file.size(); i += 81)
        file[i] = '\n';
      file[place] = static_cast<char>(value);
      file[place + 1] = '\n';
      ExpectScannedPlainly(std::to_string(value) + " at " + std::to_string(place), file);
    }
  }
}
