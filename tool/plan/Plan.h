#pragma once

#include <optional>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <CharsetRecode/CharsetDecision.h>
#include <Tarsel/Core/DataInputFile.h>

#include "options/CommandLine.h"
#include "plan/InPlaceFiles.h"

namespace charset_recode {

// What to-utf8 is to do with one operand, decided before anything is
// written: the run and the dry run carry out the same plan.
struct Plan {
  enum Kind {
    Convert,   // read it as `charset`, write UTF-8
    LeaveUtf8, // UTF-8 already: read it through to be sure, write nothing
    Skip,      // no text to convert (binary data): left alone, no failure
    Refuse,    // left alone, and the job fails: `reason` says why
  } kind = Refuse;
  std::string name; // the operand as given
  // For Convert and LeaveUtf8: the input, opened (and for --in-place
  // vetted) once; everything after works on it.
  boost::intrusive_ptr<Tarsel::Core::DataInputFile> input;
  // --in-place: the file to replace, in its folder; the new file takes its
  // name there.
  TargetFile target;
  std::optional<Tarsel::Core::CharsetDecision> decision; // none when opening failed
  std::string charset; // to read it as
  std::string basis;   // how `charset` was reached: "content", "mark", "named", ...
  std::string reason;  // for Skip and Refuse
  // For Refuse: the reason ends the message (a file --in-place leaves as it
  // is says so itself); else what became of the destination follows it.
  bool reasonIsWhole = false;
};

// The plan for `operand`: opened, vetted and decided, never throwing for
// the operand's sake. --from names the charset of the files that need
// converting: a Unicode form, told by its mark or by its content, is read
// as what it is, UTF-8 stays UTF-8 (unless --reread-utf8 and no mark says
// so) and binary data is never text.
Plan MakePlan(const Invocation& invocation, const Operand& operand);

} // namespace charset_recode
