#pragma once

#include <optional>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <CharsetRecode/ConversionChoice.h>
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
  // How to read it, by the library's conversion policy: its charset, how
  // that was reached, and the decision; none when opening failed.
  std::optional<Tarsel::Core::ConversionChoice> choice;
  std::string reason; // for Skip and Refuse
  // For Refuse: the reason ends the message (a file --in-place leaves as it
  // is says so itself); else what became of the destination follows it.
  bool reasonIsWhole = false;
};

// The plan for `operand`: opened, vetted and chosen by the library's
// conversion policy (ChooseConversion), never throwing for the operand's
// sake; what the policy refuses, the plan refuses with what to type.
Plan MakePlan(const Invocation& invocation, const Operand& operand);

} // namespace charset_recode
