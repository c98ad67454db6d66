#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <Tarsel/Core/DataOutputFile.h>

#include "options/CommandLine.h"
#include "plan/Plan.h"

namespace charset_recode {

// Where to-utf8 writes the UTF-8 of one plan: the file's replacement, OUT,
// or, for the dry run, nothing. Into nothing, every step but the writing
// and the naming is taken as the run takes it, so that the dry run fails
// where the run would.
class Sink {
public:
  virtual ~Sink() = default;
  // The stream to write the plan's UTF-8 to.
  virtual Tarsel::Core::DataOutputFile& Open(const Plan& plan) = 0;
  // Once all is written: the new text takes its place. `leftOut`: bytes at
  // the end of the input that carried no character. Throws LeftAsItIs when
  // the old text is to stay.
  virtual void Complete(const Plan& plan, std::uint64_t leftOut) = 0;
  // After a failure, once there was an input: what became of the
  // destination, in words ("notes.txt was left unchanged").
  virtual std::string AfterFailure(const Plan& plan) const = 0;
  // Whether it makes a new file beside its target, which a signal must not
  // leave behind.
  virtual bool MakesFiles() const = 0;
};

// A signal came while a file was being made or named: the process ends in a
// moment, and there is nothing to tell.
class Interrupted : public std::runtime_error {
public:
  Interrupted() : std::runtime_error("interrupted") {}
};

// OUT that to-utf8 will not write: what() says why.
class RefusedOutput : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// --in-place: a new file beside the plan's target takes its name, with what
// the old one owned. `dry`: the new file is made and given what the old one
// owned, then dropped; the UTF-8 goes nowhere.
std::unique_ptr<Sink> ReplacementSink(const Invocation& invocation, bool dry);

// IN to OUT ("-" for standard output): a descriptor or a device is written
// as it is, a file replaced once whole. Made before the input is opened, so
// that a closed standard output is told as such; throws RefusedOutput, or
// the failure to take the descriptor. `dry`: nothing is written, opened for
// writing or named.
std::unique_ptr<Sink> OutSink(const Invocation& invocation, const std::string& out, bool dry);

} // namespace charset_recode
