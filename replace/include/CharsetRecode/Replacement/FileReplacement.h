#pragma once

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
// locked (its lock is taken). Throws LeftAsItIs with the reason, less the
// words on what became of it, which the caller adds.
void Vet(const TargetFile& target, bool breakLinks);

// Gives the new file what `original` owns (owner, mode, ACL, extended
// attributes), or throws LeftAsItIs "cannot keep ... <outcome>" followed by
// `advice`, unless `dropAttributes`.
void KeepWhatItOwned(DataOutputFile& file, const DataInputFile& original, bool dropAttributes,
                     const std::string& outcome = ", left as it is",
                     const std::string& advice = "; --drop-attributes converts it without them");

// Removes what a killed run left in the folder, once a process for each
// folder; returns what it left there of that shape: each name, and why.
std::vector<std::pair<std::string, std::string>> RemoveLeftoversOnce(const Folder& folder);

} // namespace Tarsel::Core
