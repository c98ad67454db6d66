#pragma once

#include <cstdint>
#include <string>

namespace charset_recode {

// What became of one operand of to-utf8, as the job reports it.
struct Outcome {
  enum Kind {
    Converted,   // written as UTF-8 (into nothing, for the dry run)
    AlreadyUtf8, // read through, found UTF-8, left as it is
    Skipped,     // no text to convert (binary data, a link under -r): no failure
    Failed,      // left as it was, or OUT not written: the job fails
    Interrupted, // a signal ends the process; nothing to tell
  } kind = Failed;
  std::string name;
  // The line -v (or the dry run) prints for it: "notes.txt: KOI8-R
  // (content; Russian, 342.1 bits ahead) -> UTF-8"; empty for none.
  std::string line;
  // The message on standard error ("charset-recode: FILE: REASON"), newline
  // included; empty for none.
  std::string message;
  std::string json; // its --json record
  std::string skippedFor; // for Skipped: "binary", "link", ...: the summary's word
  bool refused = false;   // for Failed: left alone by the plan, nothing tried
  std::uint64_t bytes = 0; // of the input, read
};

} // namespace charset_recode
