#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Core/Folder.h>

namespace Tarsel::Core {

// A file that a replacement leaves as it is, and why.
class LeftAsItIs : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file to replace: its folder, opened first, its name there, and the
// file, opened through the folder by that name once.
struct TargetFile {
  boost::intrusive_ptr<const Folder> folder;
  std::string name;
  std::string path; // for messages: the name it was given by, or where its link led
  boost::intrusive_ptr<DataInputFile> input;
};

// Opens `target.input`: the file `target.name` in `target.folder`, looked
// up there once, never through a symbolic link (LeftAsItIs "a symbolic
// link, left as it is" and `linkAdvice`). Not yet vetted.
void OpenInItsFolder(TargetFile& target, const std::string& linkAdvice = "");

// The same for the file `path` names, its folder opened first.
TargetFile OpenTarget(const std::string& path, const std::string& linkAdvice = "");

// Vets a file that is to be replaced: a regular file, one hard link unless
// `breakLinks`, in a folder where a new file can take its place, not
// locked (its lock is taken). Throws LeftAsItIs with the reason followed by
// `outcome`, what became of it ("; nothing was written"), or, where its
// hard links are the reason, by `hardLinkOutcome`, which also says what
// converts it anyway.
void Vet(const TargetFile& target, bool breakLinks, const std::string& outcome, const std::string& hardLinkOutcome);

// What a caller does at the steps of a replacement; the default does
// nothing more than each step.
class ReplacementHooks {
public:
  virtual ~ReplacementHooks() = default;
  // Runs `step`, which makes the new file or gives it its name, whole;
  // throws instead, running nothing, when the process is ending.
  virtual void Whole(const std::function<void()>& step) { step(); }
  // Within the step that made it: the new file goes by `temporaryPath`
  // (empty while nameless) until it takes its target's name. What this
  // returns is held until the new file is gone.
  virtual std::shared_ptr<void> Made(const std::string& temporaryPath) {
    (void)temporaryPath;
    return nullptr;
  }
  // A name in the folder that looks like a killed run's leftover but is
  // not ours beyond doubt, and why: it stays.
  virtual void LeftAlone(const std::string& path, const std::string& why) {
    (void)path;
    (void)why;
  }
};

// One file replaced by its new text, whole or not at all: Begin makes the
// new file beside the target, the caller streams the text into Stream(),
// then Commit gives it what the old file owned and the target's name. A
// replacement dropped before Commit is done leaves nothing behind, and the
// target as it was.
class FileReplacement {
public:
  enum class Kind {
    InPlace,  // the file read is the one replaced: its own text
    Existing, // another file, which exists, is replaced
    FreeName, // no file had the name: the new one takes it only while free
  };

  // What the caller's messages add, in its own words.
  struct Words {
    std::string shownName;                     // the target as messages show it
    std::string keptOutcome = ", left as it is"; // after "cannot keep ..."
    std::string dropAdvice;                    // what converts it without them
    std::string changed = "changed while converting, left as it is";
  };

  struct Options {
    bool dropAttributes = false;
    bool sync = true; // an existing file's text is made durable before and after its rename
    // The dry run: every step but the writing and the naming, so that it
    // fails where the run would; a killed run's leftovers stay.
    bool dry = false;
  };

  FileReplacement() = default;

  // Makes the new file for `target`: for Existing and InPlace, in place of
  // `target.input`, for FreeName of mode 0666 less the umask. Leftovers of
  // a killed run in its folder are removed first, once a process.
  static FileReplacement Begin(Kind kind, const TargetFile& target, Words words, Options options,
                               ReplacementHooks& hooks);

  // Where the text goes: the new file, or nowhere for the dry run.
  DataOutputFile& Stream();

  // Once all is written: `leftOut` bytes at the end of the input carried no
  // character. Throws LeftAsItIs when the old file, or the free name, is to
  // stay as it was: a lone last byte of a file's own UTF-16, what the new
  // file cannot keep, a file changed or a name taken meanwhile.
  void Commit(std::uint64_t leftOut);

private:
  Kind kind_ = Kind::FreeName;
  boost::intrusive_ptr<DataInputFile> original_;
  Words words_;
  Options options_;
  ReplacementHooks* hooks_ = nullptr;
  // Declared before the file, so that it outlives it: the file removes its
  // own name as it goes, and until then what the hooks hold still knows it.
  std::shared_ptr<void> held_;
  boost::intrusive_ptr<DataOutputFile> file_;
  boost::intrusive_ptr<DataOutputFile> nowhere_;
};

// Removes what a killed run left in the folder, once a process for each
// folder; returns what it left there of that shape: each name, and why.
std::vector<std::pair<std::string, std::string>> RemoveLeftoversOnce(const Folder& folder);

} // namespace Tarsel::Core
