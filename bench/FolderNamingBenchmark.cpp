// What the kernel's naming costs a replacement in place, without the tool:
// for each file a nameless new file written (O_TMPFILE), given a name
// (linkat), traded with the old one (renameat2's RENAME_EXCHANGE) and the
// old one's name removed (unlinkat), as --in-place --no-sync does. The same
// files are replaced by one thread and by THREADS, all in one folder and then
// spread over a folder a thread: how far the folder's own lock, which each
// of the three naming calls takes alone, lets threads go together.
//   folder_naming_benchmark DIR [FILES] [THREADS]

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class Descriptor {
public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {
    if (descriptor_ < 0)
      throw std::system_error(errno, std::generic_category(), "open");
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { ::close(descriptor_); }
  int get() const { return descriptor_; }

private:
  int descriptor_;
};

void Check(bool done, const char* what) {
  if (!done)
    throw std::system_error(errno, std::generic_category(), what);
}

std::string FolderName(const std::string& root, unsigned folder) { return root + "/d" + std::to_string(folder); }

// The files f0 to f(count - 1), each in folder `i % folders`.
void MakeFiles(const std::string& root, unsigned files, unsigned folders, const std::string& text) {
  for (unsigned folder = 0; folder < folders; ++folder)
    Check(::mkdir(FolderName(root, folder).c_str(), 0755) == 0 || errno == EEXIST, "mkdir");
  for (unsigned i = 0; i < files; ++i) {
    const std::string path = FolderName(root, i % folders) + "/f" + std::to_string(i);
    const Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    Check(::write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()), "write");
  }
}

void Replace(const Descriptor& folder, const std::string& name, const std::string& text, unsigned thread) {
  const std::string aside = ".aside." + std::to_string(thread);
  {
    const Descriptor fresh(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    Check(::write(fresh.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()), "write");
    Check(::fchmod(fresh.get(), 0644) == 0, "fchmod");
    Check(::linkat(fresh.get(), "", folder.get(), aside.c_str(), AT_EMPTY_PATH) == 0, "linkat");
  }
  Check(::renameat2(folder.get(), aside.c_str(), folder.get(), name.c_str(), RENAME_EXCHANGE) == 0, "renameat2");
  Check(::unlinkat(folder.get(), aside.c_str(), 0) == 0, "unlinkat");
}

// Seconds to replace every file on `threads` threads, which take the
// files in turn as the tool does (medians of five runs are printed).
double Run(const std::string& root, unsigned files, unsigned folders, unsigned threads, const std::string& text) {
  std::vector<std::unique_ptr<Descriptor>> opened;
  for (unsigned folder = 0; folder < folders; ++folder)
    opened.push_back(std::make_unique<Descriptor>(
        ::open(FolderName(root, folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  std::atomic<unsigned> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (unsigned i; (i = next.fetch_add(1)) < files;)
        Replace(*opened[i % folders], "f" + std::to_string(i), text, t);
    });
  for (std::thread& worker : workers)
    worker.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: folder_naming_benchmark DIR [FILES] [THREADS]\n");
    return 2;
  }
  const std::string root = argv[1];
  const unsigned files = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 10000;
  const unsigned threads =
      argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : std::max(1u, std::thread::hardware_concurrency());
  const std::string text(1070, 'x');
  try {
    for (const unsigned folders : {1u, threads}) {
      const std::string where = root + "/in-" + std::to_string(folders);
      Check(::mkdir(where.c_str(), 0755) == 0 || errno == EEXIST, "mkdir");
      MakeFiles(where, files, folders, text);
      Run(where, files, folders, threads, text); // the folders' blocks in memory, as for the tool's runs
      std::vector<double> ones;
      std::vector<double> alls;
      for (int round = 0; round < 5; ++round) {
        ones.push_back(Run(where, files, folders, 1, text));
        alls.push_back(Run(where, files, folders, threads, text));
      }
      std::sort(ones.begin(), ones.end());
      std::sort(alls.begin(), alls.end());
      const double one = ones[ones.size() / 2];
      const double all = alls[alls.size() / 2];
      std::printf("%u files in %u folder%s: 1 thread %.0f ms, %u threads %.0f ms, %.2fx\n", files, folders,
                  folders == 1 ? "" : "s", one * 1000, threads, all * 1000, one / all);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "folder_naming_benchmark: %s\n", failure.what());
    return 1;
  }
  return 0;
}
