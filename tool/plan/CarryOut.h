#pragma once

#include "options/CommandLine.h"
#include "operands/Operand.h"
#include "report/Outcome.h"
#include "plan/Plan.h"
#include "plan/Sinks.h"

namespace charset_recode {

// Carries out `plan` into `sink`, the one way the run and the dry run
// convert a file, and tells what became of it. Never throws for the file's
// sake.
Outcome CarryOut(const Invocation& invocation, Plan& plan, Sink& sink);

// The outcome of an operand the folder walk did not hand on, and why: a
// link, a FIFO, another file system.
Outcome SkippedByTheWalk(const std::string& name, const WalkSkip& skip);

// The outcome of a name of a file named before by `first`: taken once, and
// no message but -v's line.
Outcome SkippedAsTheSameFile(const std::string& name, const std::string& first);

} // namespace charset_recode
