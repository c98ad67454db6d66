// The decision over text it was never trained on: each language's held-out
// documents (written by scripts/make-language-models --fetch) in every
// charset of the registry that writes the language, at several sizes, each
// sample written to a file, scanned and weighed as a decision weighs it. One
// line a sample, for scripts/make-calibration: what the gates were given
// (the likeliest reading, whether it is right, its lead and its evidence),
// and what the library's decision answered (right, refused or wrong). Then
// noise, for the floors: what the likeliest reading of each kind costs.
//
//   held_out_decisions HELD_OUT_DIR WORK_DIR [WRONG_DIR] > samples.tsv
// WORK_DIR holds each sample while it is decided; WRONG_DIR, when given,
// receives each sample whose leader is wrong, and each one that the
// decision refused whose leader is right (named refused-...), as a file.

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <CharsetRecode/CharsetEncoding.h>
#include <Tarsel/Core/DataInputFile.h>

#include "decision/CandidateReadings.h"
#include "decision/CandidateVerdict.h"
#include "decision/CharsetRegistry.h"
#include "decision/DeclaredCharset.h"
#include "decision/InputScan.h"
#include "decision/LanguageModel.h"
#include "NoiseBytes.h"

namespace decision = Tarsel::Core::decision;
using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;

namespace {

constexpr std::size_t kSizes[] = {60, 200, 1024, 5 * 1024, 30 * 1024};
// Samples a language and charset are given at each size: enough for the
// whole set to hold this many, and at least a few.
constexpr std::size_t kLeastSamples = 24000;
constexpr std::size_t kLeastEach = 4;
// Tries at a sample that holds a byte from 0x80 before the pair is left.
constexpr int kTries = 40;
// Samples of noise at each size, and the sizes (where a multi-byte reading
// of noise gives out).
constexpr std::size_t kNoiseSamples = 600;
constexpr std::size_t kNoiseSizes[] = {60, 80, 100, 140, 200, 1024};

struct Converter {
  iconv_t handle;
  Converter(const char* to, const char* from) : handle(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid())
      iconv_close(handle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return handle != reinterpret_cast<iconv_t>(-1); }

  // The whole of `in`, or false where a character has no bytes (or the
  // bytes no character).
  bool Convert(const std::string& in, std::string& out) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    std::vector<char> buffer(in.size() * 8 + 64);
    char* input = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char* output = buffer.data();
    std::size_t room = buffer.size();
    if (iconv(handle, &input, &left, &output, &room) == static_cast<std::size_t>(-1))
      return false;
    if (iconv(handle, nullptr, nullptr, &output, &room) == static_cast<std::size_t>(-1))
      return false;
    out.assign(buffer.data(), output);
    return true;
  }
};


std::uint64_t HashOf(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const char c : text)
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// A control character other than a tab, C0 or C1: what a source's markup
// left behind, not text, and what every reading refuses alike.
bool HoldsControl(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
      return true;
    if (byte == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) < 0xA0)
      return true;
  }
  return false;
}

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && !HoldsControl(line))
      lines.push_back(line);
  return lines;
}

// The first characters of a UTF-8 line, up to `count`.
std::string Prefix(const std::string& line, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < line.size() && seen < count; ++seen) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
      ++at;
  }
  return line.substr(0, at);
}

std::size_t CharacterCount(const std::string& line) {
  std::size_t count = 0;
  for (const char c : line)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Lines from `start` on, encoded, up to `size` bytes: the last cut at a
// character; lines the charset cannot write are passed over.
std::string Sample(const std::vector<std::string>& lines, std::size_t start, std::size_t size, Converter& encode) {
  std::string sample;
  std::string encoded;
  for (std::size_t i = 0; i < lines.size() && sample.size() < size; ++i) {
    const std::string line = lines[(start + i) % lines.size()] + "\n";
    if (!encode.Convert(line, encoded))
      continue;
    if (sample.size() + encoded.size() <= size) {
      sample += encoded;
      continue;
    }
    // The longest prefix that fits.
    std::size_t low = 0, high = CharacterCount(line);
    while (low < high) {
      const std::size_t middle = (low + high + 1) / 2;
      if (encode.Convert(Prefix(line, middle), encoded) && sample.size() + encoded.size() <= size)
        low = middle;
      else
        high = middle - 1;
    }
    if (low > 0 && encode.Convert(Prefix(line, low), encoded))
      sample += encoded;
    break;
  }
  return sample;
}

bool HasNonAscii(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool ReadsAlike(const decision::CharsetRow& a, const decision::CharsetRow& b) {
  return &a == &b || (a.superset != nullptr && decision::FindCharset(a.superset) == &b) ||
         (b.superset != nullptr && decision::FindCharset(b.superset) == &a);
}

// Whether `row` reads `sample` as the text that `truth` wrote.
bool ReadsRight(const std::string& sample, const decision::CharsetRow& row, const decision::CharsetRow& truth,
                const std::string& text) {
  if (ReadsAlike(row, truth))
    return true;
  Converter decode("UTF-8", row.name);
  std::string read;
  return decode.Valid() && decode.Convert(sample, read) && read == text;
}

const char* ScriptName(decision::Script script) {
  static const char* const names[] = {"Latin", "Cyrillic", "Greek", "Hebrew", "Arabic",
                                      "Thai", "Japanese", "Chinese", "Korean"};
  return names[static_cast<int>(script)];
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: held_out_decisions HELD_OUT_DIR WORK_DIR [WRONG_DIR]\n";
    return 2;
  }
  const std::string folder = argv[1];
  const std::string samplePath = std::string(argv[2]) + "/sample";
  const std::string wrongFolder = argc == 4 ? argv[3] : "";
  std::size_t wrongSamples = 0;
  struct Pair {
    const decision::LanguageModel* language;
    const decision::CharsetRow* row;
  };
  std::vector<Pair> pairs;
  std::vector<std::vector<std::string>> texts(decision::LanguageModelCount());
  for (std::size_t i = 0; i < decision::LanguageModelCount(); ++i) {
    const decision::LanguageModel& language = decision::LanguageModels()[i];
    texts[i] = LinesOf(folder + "/" + language.tag + ".txt");
    if (texts[i].empty()) {
      std::cerr << "held_out_decisions: no held-out text of " << language.name << "\n";
      continue;
    }
    for (const decision::CharsetRow& row : decision::Charsets()) {
      const auto& models = decision::ModelsOf(row);
      if (std::find(models.begin(), models.end(), &language) != models.end())
        pairs.push_back({&language, &row});
    }
  }
  const std::size_t each =
      std::max(kLeastEach, (kLeastSamples + pairs.size() * std::size(kSizes) - 1) / (pairs.size() * std::size(kSizes)));

  std::cout << "language\tscript\tcharset\tsize\tbytes\tleader\tleader_prior\tleader_right\trunner_up\tlead_bits"
               "\tevidence\tleader_bits_per_character\tleader_language\toutcome\tsyllables_bits_per_character"
               "\talphabets_bits_per_character\n";
  for (const Pair& pair : pairs) {
    Converter encode(pair.row->name, "UTF-8");
    Converter decode("UTF-8", pair.row->name);
    if (!encode.Valid() || !decode.Valid()) {
      std::cerr << "held_out_decisions: iconv has no " << pair.row->name << "\n";
      continue;
    }
    const std::vector<std::string>& lines = texts[static_cast<std::size_t>(pair.language - decision::LanguageModels())];
    for (const std::size_t size : kSizes) {
      for (std::size_t n = 0; n < each; ++n) {
        std::uint64_t seed = HashOf(std::string(pair.language->tag) + "/" + pair.row->name + "/" +
                                    std::to_string(size) + "/" + std::to_string(n));
        std::string sample;
        for (int attempt = 0; attempt < kTries && !HasNonAscii(sample); ++attempt) {
          seed = testing_support::Mix(seed + 1);
          sample = Sample(lines, seed % lines.size(), size, encode);
        }
        if (!HasNonAscii(sample))
          continue;
        std::string text;
        if (!decode.Convert(sample, text))
          continue;

        std::ofstream(samplePath, std::ios::binary | std::ios::trunc) << sample;
        // The weighing as the decision asks it, from the decision's own scan.
        const auto file = DataInputFile::Create(ioPath(samplePath));
        const decision::InputScan scan = decision::ScanInput(*file, 64 * 1024, true);
        const decision::CharsetRow* declared = decision::FindDeclaredCharset(scan.head, !scan.headCut).row;
        const std::vector<decision::CandidateReading> readings =
            decision::ReadCandidates(scan, scan.sample, scan.sampleCut, declared);
        const decision::CandidateVerdict verdict = decision::Weigh(readings, scan, declared);
        // And what the library answers, every other rule included.
        const Tarsel::Core::CharsetDecision answer =
            CharsetEncoding::DecideCharset(*DataInputFile::Create(ioPath(samplePath)));
        const decision::CharsetRow* answered = answer.Answered() ? decision::FindCharset(answer.charset) : nullptr;
        std::string answerText;
        const bool answeredRight =
            answer.Answered() && (answered != nullptr ? ReadsRight(sample, *answered, *pair.row, text)
                                                      : Converter("UTF-8", answer.charset.c_str()).Convert(sample, answerText) &&
                                                            answerText == text);
        const char* outcome = !answer.Answered() ? "refused" : answeredRight ? "right" : "wrong";
        std::ostringstream line;
        line << pair.language->tag << '\t' << ScriptName(pair.language->script) << '\t' << pair.row->name << '\t'
             << size << '\t' << sample.size() << '\t';
        if (verdict.best == nullptr) {
          line << "-\t-\t-\t-\t-\t-\t-\t-\t" << outcome << "\t-\t-\n";
          std::cout << line.str();
          continue;
        }
        const bool leaderRight = ReadsRight(sample, *verdict.best->row, *pair.row, text);
        if (!leaderRight && !wrongFolder.empty()) {
          std::ofstream(wrongFolder + "/" + std::to_string(++wrongSamples) + "-" + pair.language->tag + "-" +
                            pair.row->name + "-as-" + verdict.best->row->name,
                        std::ios::binary)
              << sample;
        } else if (!answer.Answered() && !wrongFolder.empty()) {
          std::ofstream(wrongFolder + "/refused-" + std::to_string(++wrongSamples) + "-" + pair.language->tag + "-" +
                            pair.row->name + "-" + std::to_string(size),
                        std::ios::binary)
              << sample;
        }
        char bits[32];
        std::snprintf(bits, sizeof bits, "%.2f", decision::BitsPerCharacter(*verdict.best));
        char lead[32];
        if (verdict.runnerUp == nullptr)
          std::snprintf(lead, sizeof lead, "inf");
        else
          std::snprintf(lead, sizeof lead, "%.3f", verdict.marginBits);
        line << verdict.best->row->name << '\t' << verdict.best->row->priorBits << '\t' << (leaderRight ? 1 : 0)
             << '\t' << (verdict.runnerUp ? verdict.runnerUp->row->name : "-") << '\t' << lead << '\t'
             << verdict.best->units << '\t' << bits << '\t' << verdict.best->language->tag << '\t' << outcome << "\t-\t-\n";
        std::cout << line.str();
      }
    }
  }
  // Noise: bytes at random, more or less of them from 0x80, which no
  // language wrote. What the likeliest reading of each kind costs is what
  // that kind's floor stands below; any answer is wrong.
  for (const std::size_t size : kNoiseSizes) {
    for (std::size_t n = 0; n < kNoiseSamples; ++n) {
      const std::uint64_t seed = HashOf("noise/" + std::to_string(size) + "/" + std::to_string(n));
      const unsigned highShare = 4 - n % 3; // in quarters: all, three, half
      const std::string sample = testing_support::NoiseBytes(seed, size, highShare);
      std::ofstream(samplePath, std::ios::binary | std::ios::trunc) << sample;
      const auto file = DataInputFile::Create(ioPath(samplePath));
      const decision::InputScan scan = decision::ScanInput(*file, 64 * 1024, true);
      const std::vector<decision::CandidateReading> readings =
          decision::ReadCandidates(scan, scan.sample, scan.sampleCut, nullptr);
      const decision::CandidateVerdict verdict = decision::Weigh(readings, scan, nullptr);
      const bool answered = CharsetEncoding::DecideCharset(*DataInputFile::Create(ioPath(samplePath))).Answered();
      double cheapest[2] = {-1, -1}; // alphabets, syllables
      for (const decision::CandidateReading& reading : readings) {
        if (!reading.Viable() || reading.language == nullptr || reading.units == 0)
          continue;
        double& kind = cheapest[decision::IsSyllabic(reading.language->script) ? 1 : 0];
        const double bits = decision::BitsPerCharacter(reading);
        if (kind < 0 || bits < kind)
          kind = bits;
      }
      const auto bits = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return value < 0 ? std::string("-") : std::string(text);
      };
      std::cout << "-\tnoise\t-\t" << size << '\t' << sample.size() << '\t';
      if (verdict.best == nullptr) {
        std::cout << "-\t-\t-\t-\t-\t-\t-\t-\t";
      } else {
        char lead[32];
        if (verdict.runnerUp == nullptr)
          std::snprintf(lead, sizeof lead, "inf");
        else
          std::snprintf(lead, sizeof lead, "%.3f", verdict.marginBits);
        std::cout << verdict.best->row->name << '\t' << verdict.best->row->priorBits << "\t0\t"
                  << (verdict.runnerUp ? verdict.runnerUp->row->name : "-") << '\t' << lead << '\t'
                  << verdict.best->units << '\t' << bits(decision::BitsPerCharacter(*verdict.best)) << '\t'
                  << verdict.best->language->tag << '\t';
      }
      std::cout << (answered ? "wrong" : "refused") << '\t' << bits(cheapest[1]) << '\t' << bits(cheapest[0]) << '\n';
    }
  }
  return 0;
}
