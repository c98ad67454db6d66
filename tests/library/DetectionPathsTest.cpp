// Content detection against a scripted detector: this test compiles the
// detection source itself and stands in for uchardet and for the language
// fallback, so that every path can be taken and each call counted.

#include "DetectCharsetEncoding.cpp"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Tarsel/Exception.h>

#include "../support/TestFiles.h"

// The type uchardet_t points to, completed here so that uchardet_new has a real object whose
// address it can return. The answers come from the script, not from this object.
struct uchardet {
  int handleStatus = 0;
  std::string charset;
};

namespace {

struct Script {
  bool createsDetector = true;
  int handleStatus = 0;
  std::string charset;
  std::vector<std::string> calls;
  std::string fed;
  std::string fallbackAnswer = "CP1251";
  std::vector<std::string> fallbackCodesets;
  std::string watchedFile;
  bool fileOpenDuringFallback = false;
};

// Global because the C functions below are given nothing but the detector's handle.
Script script;
uchardet detector;

// Replaces the whole script, which also empties the recorded calls and restores the defaults. Any
// other setting, such as createsDetector or watchedFile, must therefore be made after this call.
void Prepare(int status, std::string charset) {
  script = Script{};
  script.handleStatus = status;
  script.charset = std::move(charset);
}

// Whether this process holds a descriptor open on `path`.
bool HoldsOpen(const std::string& path) {
  char resolved[PATH_MAX];
  // The links under /proc/self/fd name resolved paths, so a path through a symbolic link would not
  // match unless resolved first. A path that does not exist counts as not open.
  if (::realpath(path.c_str(), resolved) == nullptr)
    return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir("/proc/self/fd"), &::closedir);
  while (const dirent* entry = ::readdir(fds.get())) {
    char target[PATH_MAX];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    // readlink writes no terminating zero, hence the explicit length. It fails on the entries "."
    // and "..", which are directories, and the length check skips them.
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == resolved)
      return true;
  }
  return false;
}

} // namespace

extern "C" {
uchardet_t uchardet_new(void) {
  script.calls.push_back("new");
  return script.createsDetector ? &detector : nullptr;
}
void uchardet_delete(uchardet_t) { script.calls.push_back("delete"); }
int uchardet_handle_data(uchardet_t, const char* data, size_t length) {
  script.calls.push_back("handle");
  // Copied by length, so zero bytes survive. A second feed would replace the first, but would show
  // as another "handle" in the calls.
  script.fed.assign(data, length);
  return script.handleStatus;
}
void uchardet_data_end(uchardet_t) { script.calls.push_back("end"); }
void uchardet_reset(uchardet_t) { script.calls.push_back("reset"); }
const char* uchardet_get_charset(uchardet_t) {
  script.calls.push_back("charset");
  // The pointer stays valid until the script's charset is changed, as the next Prepare does.
  return script.charset.c_str();
}
}

// Defines the library's own member, so the detection source compiled above calls this in place of
// the real fallback. The open descriptor is looked for here because only during the call can it be
// seen whether the stream is still held.
std::string Tarsel::Core::CharsetEncoding::DetectCharsetEncodingImpl(const ioPath&, const std::string& codeset) {
  script.calls.push_back("fallback");
  script.fallbackCodesets.push_back(codeset);
  script.fileOpenDuringFallback = HoldsOpen(script.watchedFile);
  return script.fallbackAnswer;
}

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using testing_support::ScopedEnvironment;
using testing_support::TemporaryDirectory;
using Calls = std::vector<std::string>;

TEST(DetectionPaths, AnAnswerIsReturnedByteForByteWithoutTheFallback) {
  Prepare(0, "wEiRd-Name 1");
  EXPECT_EQ(CharsetEncoding::DetectStringCharsetEncoding(std::string("a\0b", 3)), "wEiRd-Name 1");
  EXPECT_EQ(script.fed, std::string("a\0b", 3));
  // The charset is asked for before the deletion, since the real detector owns the string it
  // returns. No "fallback" may appear.
  EXPECT_EQ(script.calls, (Calls{"new", "handle", "end", "charset", "delete"}));
}

// A nonzero status from the feed gives an empty answer, whatever the detector would have named.
// The detector is still ended and deleted.
TEST(DetectionPaths, ARefusedFeedIsEndedButNeverAsked) {
  Prepare(1, "SHOULD-NOT-BE-READ");
  EXPECT_EQ(CharsetEncoding::DetectStringCharsetEncoding("data"), "");
  EXPECT_EQ(script.calls, (Calls{"new", "handle", "end", "delete"}));
}

TEST(DetectionPaths, NoDetectorIsAnAllocationFailure) {
  Prepare(0, "UTF-8");
  script.createsDetector = false;
  EXPECT_THROW(CharsetEncoding::DetectStringCharsetEncoding("data"), std::bad_alloc);
  // With no detector made, there is nothing to delete.
  EXPECT_EQ(script.calls, (Calls{"new"}));
}

TEST(DetectionPaths, AFileFeedsItsFirstHundredBytesOnce) {
  const TemporaryDirectory directory;
  const std::string content(250, 'x');
  Prepare(0, "ASCII");
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(directory.Write("long", content))), "ASCII");
  EXPECT_EQ(script.fed, content.substr(0, 100));
  // Clears the record, so the calls checked below are those of the short file alone: one feed,
  // although it holds fewer than 100 bytes.
  Prepare(0, "ASCII");
  CharsetEncoding::DetectCharsetEncoding(ioPath(directory.Write("short", "abc")));
  EXPECT_EQ(script.fed, "abc");
  EXPECT_EQ(script.calls, (Calls{"new", "handle", "end", "charset", "delete"}));
}

TEST(DetectionPaths, TheFallbackRunsOnAnEmptyAnswerWhileTheFileIsOpen) {
  const TemporaryDirectory directory;
  // Two ways to an empty answer: 0 accepts the data but names no charset, 5 refuses the data. Both
  // must reach the fallback.
  for (int status : {0, 5}) {
    Prepare(status, "");
    script.watchedFile = directory.Write("file", "some bytes");
    EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(script.watchedFile)), "CP1251");
    // Being last means that no call on the detector, its deletion included, comes after the
    // fallback.
    EXPECT_EQ(script.calls.back(), "fallback");
    EXPECT_TRUE(script.fileOpenDuringFallback) << "the stream was released before the fallback";
    EXPECT_FALSE(HoldsOpen(script.watchedFile)) << "the stream was not released";
  }
  // When the fallback has no answer either, its empty string is the result, not an error.
  Prepare(0, "");
  script.fallbackAnswer = "";
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(directory.Write("file", ""))), "");
}

TEST(DetectionPaths, TheFallbackGetsTheDefaultLocalesCodeset) {
  const TemporaryDirectory directory;
  const std::string file = directory.Write("file", "");
  // LC_ALL outranks LANG and would hide the values set below.
  const ScopedEnvironment lcAll("LC_ALL", nullptr);
  struct Case {
    const char* lang;
    const char* codeset;
  };
  // The last locale is one the system does not know: its codeset is empty, although its name ends
  // in UTF-8.
  for (const Case& c : {Case{"C.UTF-8", "UTF-8"}, Case{"C", "C"}, Case{"xx_YY.UTF-8", ""}}) {
    const ScopedEnvironment lang("LANG", c.lang);
    Prepare(0, "");
    CharsetEncoding::DetectCharsetEncoding(ioPath(file));
    // Prepare emptied the list in this round, so one entry also proves that the fallback ran once.
    EXPECT_EQ(script.fallbackCodesets, std::vector<std::string>{c.codeset}) << "LANG=" << c.lang;
  }
}

TEST(DetectionPaths, AFileThatCannotBeOpenedMakesNoDetector) {
  const TemporaryDirectory directory;
  Prepare(0, "UTF-8");
  EXPECT_THROW(CharsetEncoding::DetectCharsetEncoding(ioPath(directory / "missing")), Tarsel::Core::IOException);
  // The exception comes before uchardet_new, and a file that cannot be opened does not get the
  // fallback's answer either.
  EXPECT_TRUE(script.calls.empty());
}
