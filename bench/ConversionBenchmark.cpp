// The conversion benchmark's helper: writes the inputs, and measures the
// peak memory of one conversion. bench/conversion-benchmark times it.
//   conversion_benchmark input KIND MIB PATH    (KIND: ascii, mixed, cjk: UTF-16;
//                                                cp1251: Russian text in WINDOWS-1251)
//   conversion_benchmark text CHARSET MIB PATH  (text in a legacy charset's script, or mixed UTF-8)
//   conversion_benchmark peak-memory IN OUT [CHARSET]   (prints KiB; UTF-16 without CHARSET)

#include <CharsetRecode/CharsetEncoding.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Iconv.h"
#include "Utf16Text.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

using NextCodePoint = std::function<std::uint32_t(std::mt19937&)>;

NextCodePoint Script(const std::string& kind) {
  if (kind == "ascii")
    return [](std::mt19937& r) -> std::uint32_t {
      const unsigned k = r() % 100;
      return k < 95 ? 0x20 + r() % 0x5F : k < 99 ? 0xC0 + r() % 0x40 : 0x2010 + r() % 0x10;
    };
  if (kind == "mixed")
    return [](std::mt19937& r) -> std::uint32_t {
      switch (r() % 6) {
      case 0: return 0x20 + r() % 0x5F;      // Latin
      case 1: return 0x410 + r() % 0x40;     // Cyrillic
      case 2: return 0x391 + r() % 0x30;     // Greek
      case 3: return 0x5D0 + r() % 0x1B;     // Hebrew
      case 4: return 0x4E00 + r() % 0x5000;  // CJK
      default: return 0x1F300 + r() % 0x300; // emoji, beyond the BMP
      }
    };
  if (kind == "cjk")
    return [](std::mt19937& r) -> std::uint32_t {
      const unsigned k = r() % 100;
      return k < 90 ? 0x4E00 + r() % 0x5000 : k < 95 ? 0x3040 + r() % 0x60 : 0x3000 + r() % 3;
    };
  return nullptr;
}

// `size` bytes of UTF-16LE text with a mark, made in pieces so that even a
// very large input takes little memory, and cut only between code points.
bool MakeInput(const std::string& path, std::size_t size, const NextCodePoint& next) {
  std::mt19937 random(42);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece = "\xFF\xFE";
  std::size_t written = 0;
  while (written < size && out) {
    while (piece.size() < kMiB)
      testing_support::AppendUtf16Le(piece, next(random));
    std::size_t take = std::min(piece.size() & ~std::size_t{1}, size - written);
    if (take >= 2 && (static_cast<unsigned char>(piece[take - 1]) & 0xFC) == 0xD8) {
      take -= 2; // a lead surrogate waits for its trail
      if (take == 0) { // nor can it: the input ends there, on a space
        out.write("\x20\x00", 2);
        break;
      }
    }
    out.write(piece.data(), static_cast<std::streamsize>(take));
    written += take;
    piece.erase(0, take);
  }
  return static_cast<bool>(out);
}

// Russian prose in WINDOWS-1251: common words, the frequent ones more often,
// between spaces, now and then a comma, a full stop and a line's end. Random
// letters would read as no language in every Cyrillic page, and the run
// without --from would time a decision between noises.
const char* const kRussianWords[] = {
    "и", "в", "не", "на", "что", "с", "он", "как", "это", "по", "но", "из", "к", "у", "за", "от", "о", "так",
    "все", "она", "же", "мы", "был", "было", "для", "если", "или", "когда", "только", "ещё", "уже", "очень",
    "файл", "файлы", "папка", "текст", "строка", "кодировка", "программа", "открыть", "сохранить", "удалить",
    "изменить", "настройки", "параметры", "документ", "страница", "окно", "меню", "кнопка", "выберите",
    "нажмите", "можно", "нужно", "после", "перед", "между", "который", "которые", "другой", "время", "работа",
    "система", "пользователь", "данные", "вопрос", "ответ", "сегодня", "говорил", "сказала", "человек", "жизнь",
    "дом", "город", "страна", "слово", "письмо", "книга", "русский", "язык", "новый", "большой", "хорошо"};

// The UTF-8 of a word of Cyrillic letters, as code points.
std::vector<std::uint32_t> CodePointsOf(const char* word) {
  std::vector<std::uint32_t> points;
  for (const auto* p = reinterpret_cast<const unsigned char*>(word); *p != 0;) {
    if (*p < 0x80) {
      points.push_back(*p++);
    } else {
      points.push_back((std::uint32_t{p[0]} & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
    }
  }
  return points;
}

bool MakeCp1251Input(const std::string& path, std::size_t size) {
  testing_support::CodePointEncoder encode("WINDOWS-1251");
  std::vector<std::string> words;
  for (const char* word : kRussianWords) {
    std::string encoded;
    for (const std::uint32_t cp : CodePointsOf(word))
      if (std::optional<std::string> letter = encode(cp))
        encoded += *letter;
    words.push_back(std::move(encoded));
  }
  std::mt19937 random(42);
  // The first words of the list are the commonest: a word's chance falls
  // with its place, as in prose.
  std::vector<double> weights;
  for (std::size_t i = 0; i < words.size(); ++i)
    weights.push_back(1.0 / static_cast<double>(i + 2));
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece;
  std::size_t written = 0;
  while (written < size && out) {
    piece.clear();
    while (piece.size() < kMiB) {
      piece += words[pick(random)];
      const unsigned mark = random() % 24;
      piece += mark == 0 ? ".\n" : mark < 3 ? ", " : " ";
    }
    const std::size_t take = std::min(piece.size(), size - written);
    out.write(piece.data(), static_cast<std::streamsize>(take));
    written += take;
  }
  return static_cast<bool>(out);
}

// GB18030 text with many of its sequences of four bytes.
const std::string kGb18030FourByte = "GB18030-FOUR-BYTE";

// The code points of the scripts a charset's text is written in, one list
// each: a word takes each letter from a list picked at random.
std::vector<std::vector<std::uint32_t>> ScriptsOf(const std::string& charset) {
  const auto range = [](std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> points;
    for (std::uint32_t cp = first; cp <= last; ++cp)
      points.push_back(cp);
    return points;
  };
  if (charset == "SHIFT_JIS" || charset == "EUC-JP") // hiragana twice as often as kanji or katakana
    return {range(0x3041, 0x3093), range(0x3041, 0x3093), range(0x4E00, 0x6FFF), range(0x30A1, 0x30F6)};
  if (charset == "EUC-KR")
    return {range(0xAC00, 0xD7A3)};
  if (charset == "BIG5" || charset == "GB18030")
    return {range(0x4E00, 0x9FA5)};
  // Chinese among scripts that GB18030 writes in four bytes each: Tibetan,
  // Thai, pictographs and the ideographs past U+FFFF.
  if (charset == kGb18030FourByte)
    return {range(0x4E00, 0x9FA5), range(0xF40, 0xF6C), range(0xE01, 0xE2E), range(0x1F300, 0x1F5FF),
            range(0x20000, 0x204FF)};
  // UTF-8: mixed scripts, as in the UTF-16 "mixed" input.
  return {range(0x410, 0x44F), range(0x391, 0x3C9), range(0x5D0, 0x5EA), range(0x4E00, 0x9FA5), range(0x1F300, 0x1F5FF)};
}

// Text in `charset`: words of its scripts, each character encoded by iconv
// (those it cannot encode left out), between ASCII words, spaces and line
// ends, like a message catalogue.
bool MakeTextInput(const std::string& path, std::size_t size, const std::string& charset) {
  testing_support::CodePointEncoder encode(charset == kGb18030FourByte ? "GB18030" : charset);
  if (!encode.Opened())
    return false;
  std::vector<std::vector<std::string>> scripts;
  for (const std::vector<std::uint32_t>& points : ScriptsOf(charset)) {
    std::vector<std::string> letters;
    for (const std::uint32_t cp : points)
      if (std::optional<std::string> letter = encode(cp))
        letters.push_back(std::move(*letter));
    if (!letters.empty())
      scripts.push_back(std::move(letters));
  }
  if (scripts.empty())
    return false;
  static const char* const asciiWords[] = {"the", "file", "%s", "error:", "cannot", "open", "0x1F", "<b>", "msgid", "42"};
  std::mt19937 random(42);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece;
  std::size_t written = 0;
  while (written < size && out) {
    piece.clear();
    while (piece.size() < kMiB) {
      if (random() % 4 == 0) {
        piece += asciiWords[random() % (sizeof asciiWords / sizeof *asciiWords)];
      } else {
        const std::vector<std::string>& letters = scripts[random() % scripts.size()];
        const unsigned count = 2 + random() % 8;
        for (unsigned i = 0; i < count; ++i)
          piece += letters[random() % letters.size()];
      }
      piece += random() % 10 == 0 ? "\n" : " ";
    }
    // Whole characters only: cut after an ASCII byte, or after a space or a
    // line's end where a sequence may end in an ASCII byte.
    const bool asciiInSequences = charset == kGb18030FourByte;
    std::size_t take = std::min(piece.size(), size - written);
    while (take > 0 && (asciiInSequences ? piece[take - 1] != ' ' && piece[take - 1] != '\n'
                                         : static_cast<unsigned char>(piece[take - 1]) >= 0x80))
      --take;
    if (take == 0)
      break;
    out.write(piece.data(), static_cast<std::streamsize>(take));
    written += take;
  }
  return static_cast<bool>(out);
}

// The peak resident memory of one conversion, in a process of its own.
long PeakKiB(const std::string& in, const std::string& out, const char* charset) {
  const pid_t child = fork();
  if (child == 0) {
    if (charset == nullptr)
      Tarsel::Core::CharsetEncoding::Utf8FromUtf16(Tarsel::ioPath(in), Tarsel::ioPath(out));
    else
      Tarsel::Core::CharsetEncoding::Utf8FromCharset(Tarsel::ioPath(in), Tarsel::ioPath(out), charset);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

int Usage() {
  std::fprintf(stderr, "usage: conversion_benchmark input ascii|mixed|cjk|cp1251 MIB PATH\n"
                       "       conversion_benchmark text SHIFT_JIS|EUC-JP|EUC-KR|BIG5|GB18030|GB18030-FOUR-BYTE|UTF-8 MIB PATH\n"
                       "       conversion_benchmark peak-memory IN OUT [CHARSET]\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "input") == 0) {
    if (std::strcmp(argv[2], "cp1251") == 0)
      return MakeCp1251Input(argv[4], std::strtoull(argv[3], nullptr, 10) * kMiB) ? 0 : 1;
    const NextCodePoint next = Script(argv[2]);
    if (!next)
      return Usage();
    return MakeInput(argv[4], std::strtoull(argv[3], nullptr, 10) * kMiB, next) ? 0 : 1;
  }
  if (argc == 5 && std::strcmp(argv[1], "text") == 0)
    return MakeTextInput(argv[4], std::strtoull(argv[3], nullptr, 10) * kMiB, argv[2]) ? 0 : 1;
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "peak-memory") == 0) {
    const long kib = PeakKiB(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (kib < 0)
      return 1;
    std::printf("%ld\n", kib);
    return 0;
  }
  return Usage();
}
