// Utf8FromUtf16 against glibc's iconv command on three large inputs, and the
// conversion's peak memory on a small and a very large input.
//   conversion_benchmark [SCRATCH-DIRECTORY]

#include <CharsetRecode/CharsetEncoding.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr int kRounds = 5;

struct Script {
  const char* name;
  // Picks the next code point.
  std::function<std::uint32_t(std::mt19937&)> next;
};

void AppendUnit(std::string& out, std::uint32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

void AppendCodePoint(std::string& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    AppendUnit(out, cp);
  } else {
    AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
    AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
}

// Writes `size` bytes of UTF-16LE text with a mark, in pieces, so that even a
// very large input takes little memory to make.
void MakeInput(const std::string& path, std::size_t size, const Script& script) {
  std::mt19937 random(42);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece = "\xFF\xFE";
  std::size_t written = 0;
  while (written < size) {
    while (piece.size() < 1 << 20)
      AppendCodePoint(piece, script.next(random));
    const std::size_t take = std::min(piece.size() & ~std::size_t{3}, size - written);
    out.write(piece.data(), static_cast<std::streamsize>(take));
    written += take;
    piece.erase(0, take);
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

double Seconds(const std::function<void()>& work) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

int Run(std::vector<std::string> arguments, rusage* usage = nullptr) {
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  rusage ignored{};
  wait4(child, &status, 0, usage != nullptr ? usage : &ignored);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The peak resident memory of converting `in` in a process of its own.
long PeakKiB(const std::string& in, const std::string& out) {
  const pid_t child = fork();
  if (child == 0) {
    Tarsel::Core::CharsetEncoding::Utf8FromUtf16(Tarsel::ioPath(in), Tarsel::ioPath(out));
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
  const std::string scratch = argc > 1 ? argv[1] : "/tmp";
  const Script scripts[] = {
      {"mostly ASCII",
       [](std::mt19937& r) -> std::uint32_t {
         const unsigned k = r() % 100;
         return k < 95 ? 0x20 + r() % 0x5F : k < 99 ? 0xC0 + r() % 0x40 : 0x2010 + r() % 0x10;
       }},
      {"mixed scripts, beyond the BMP",
       [](std::mt19937& r) -> std::uint32_t {
         switch (r() % 6) {
         case 0: return 0x20 + r() % 0x5F;            // Latin
         case 1: return 0x410 + r() % 0x40;           // Cyrillic
         case 2: return 0x391 + r() % 0x30;           // Greek
         case 3: return 0x5D0 + r() % 0x1B;           // Hebrew
         case 4: return 0x4E00 + r() % 0x5000;        // CJK
         default: return 0x1F300 + r() % 0x300;       // emoji, beyond the BMP
         }
       }},
      {"CJK",
       [](std::mt19937& r) -> std::uint32_t {
         const unsigned k = r() % 100;
         return k < 90 ? 0x4E00 + r() % 0x5000 : k < 95 ? 0x3040 + r() % 0x60 : 0x3000 + r() % 3;
       }},
  };

  std::printf("%-32s %10s %10s %10s %8s\n", "input (64 MiB, best of 5)", "ours s", "iconv s", "MiB/s", "ratio");
  bool agree = true;
  double worst = 1e9;
  for (const Script& script : scripts) {
    const std::string in = scratch + "/bench-in.utf16";
    const std::string ours = scratch + "/bench-ours.utf8";
    const std::string theirs = scratch + "/bench-iconv.utf8";
    MakeInput(in, 64 * kMiB, script);
    const double ourTime = Seconds([&] { Tarsel::Core::CharsetEncoding::Utf8FromUtf16(Tarsel::ioPath(in), Tarsel::ioPath(ours)); });
    const double iconvTime = Seconds([&] {
      if (Run({"iconv", "-f", "UTF-16", "-t", "UTF-8", in, "-o", theirs}) != 0)
        std::abort();
    });
    const bool same = ReadAll(ours) == "\xEF\xBB\xBF" + ReadAll(theirs);
    agree = agree && same;
    worst = std::min(worst, iconvTime / ourTime);
    std::printf("%-32s %10.3f %10.3f %10.0f %7.2fx%s\n", script.name, ourTime, iconvTime, 64 / ourTime,
                iconvTime / ourTime, same ? "" : "  OUTPUTS DIFFER");
    std::remove(in.c_str());
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
  }

  const std::string small = scratch + "/bench-small.utf16";
  const std::string large = scratch + "/bench-large.utf16";
  const std::string out = scratch + "/bench-memory.utf8";
  MakeInput(small, kMiB, scripts[1]);
  MakeInput(large, 1024 * kMiB, scripts[1]);
  const long smallKiB = PeakKiB(small, out);
  const long largeKiB = PeakKiB(large, out);
  std::printf("\npeak resident memory: 1 MiB input %ld KiB, 1 GiB input %ld KiB (difference %ld KiB)\n", smallKiB,
              largeKiB, largeKiB - smallKiB);
  std::remove(small.c_str());
  std::remove(large.c_str());
  std::remove(out.c_str());

  std::printf("outputs %s; slowest ratio %.2fx (goal 1.20x); memory %s\n", agree ? "agree" : "DIFFER", worst,
              largeKiB - smallKiB <= 2048 ? "flat" : "GROWS");
  return agree ? 0 : 1;
}
