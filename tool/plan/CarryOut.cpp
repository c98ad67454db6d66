/*
 * Turns one Plan into an Outcome, with its texts and JSON record. A Refuse or Skip plan is
 * answered from its stored reason and opens no stream; a LeaveUtf8 plan is converted into
 * /dev/null as a check; a Convert plan writes to the sink, which is completed once the whole
 * conversion has returned. What these conversions throw is caught and becomes a failed or
 * interrupted outcome. Operands that never got a plan have their skipped outcomes built from the
 * name alone.
 */
#include "plan/CarryOut.h"

#include <cstdio>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <Tarsel/Core/DataOutputFile.h>

#include "report/DecisionText.h"
#include "report/DisplayText.h"
#include "report/FailureText.h"
#include "report/JsonText.h"
#include "report/Messages.h"

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ConversionResult;
using Tarsel::Core::DecisionBasis;
using Tarsel::Core::DecisionBasisName;

namespace {

// The reason of a failure to convert, one text for each fault.
std::string ConversionFailureText(const std::exception& failure) {
  // The one fault with a text of its own: an incomplete UTF-8 sequence at offset 10 reads
  // "incomplete UTF-8 sequence at byte 10".
  if (const auto* invalid = dynamic_cast<const Tarsel::Core::InvalidCharsetInput*>(&failure))
    return std::string(invalid->incomplete() ? "incomplete " : "invalid ") + invalid->charset() +
           " sequence at byte " + std::to_string(invalid->byte_offset());
  return FailureText(failure);
}

// Each part starts with "; " so that the text can follow "UTF-8" directly; with no declarations it
// is empty.
std::string Declarations(const ConversionResult& result) {
  std::string text;
  for (const auto& declaration : result.declarations)
    text += "; its " + declaration.kind + " said " + declaration.charset + ", now UTF-8";
  return text;
}

std::string JsonDeclarations(const ConversionResult& result) {
  std::string json = "[";
  // The comma goes before every element but the first, so no declarations give "[]".
  for (std::size_t i = 0; i < result.declarations.size(); ++i)
    json += std::string(i == 0 ? "" : ",") + "{\"kind\":" + JsonString(result.declarations[i].kind) +
            ",\"charset\":" + JsonString(result.declarations[i].charset) + "}";
  return json + "]";
}

const char* ActionName(Outcome::Kind kind, bool dryRun) {
  switch (kind) {
  case Outcome::Converted:
    return dryRun ? "would convert" : "converted";
  case Outcome::AlreadyUtf8:
    return "already UTF-8";
  case Outcome::Skipped:
    return "skipped";
  // Both leave the switch for the shared "failed" below. The dry run changes the wording of
  // Converted alone.
  case Outcome::Failed:
  case Outcome::Interrupted:
    break;
  }
  return "failed";
}

// The plan's record: the decision and how the file is read, then what
// became of it.
std::string JsonRecord(const Plan& plan, const Outcome& outcome, const std::string& extra, bool dryRun = false) {
  std::string json;
  if (plan.choice && plan.choice->basis == DecisionBasis::Named) {
    json = JsonNamed(plan.name, plan.choice->charset);
    // Relies on JsonNamed ending in exactly one closing brace: anything after it, even a newline,
    // would be cut instead and break the record.
    json.pop_back();
  } else if (plan.choice) {
    json = JsonDecision(plan.name, plan.choice->decision);
    json.pop_back(); // its closing brace, for the fields that follow
  } else {
    // No choice was made, as when opening the file failed, so the charset is null.
    json = "{\"file\":" + JsonString(plan.name) + ",\"charset\":null";
  }
  // `extra` has to be empty or begin with a comma, since it is joined on as it stands.
  return json + ",\"outcome\":" + JsonString(ActionName(outcome.kind, dryRun)) + extra + "}";
}

Outcome Failure(const Plan& plan, const std::string& reason) {
  Outcome outcome;
  outcome.name = plan.name;
  // Set before JsonRecord is called, which reads the kind to name the outcome.
  outcome.kind = Outcome::Failed;
  outcome.message = FailureLine(plan.name, reason);
  outcome.json = JsonRecord(plan, outcome, ",\"error\":" + JsonString(reason));
  return outcome;
}

// What the content was read as, for a decision by the language models:
// "; Russian, 343.1 bits ahead".
std::string ReadAs(const Plan& plan) {
  // The choice is tested first because the other two tests look inside it.
  if (!plan.choice || plan.choice->basis != DecisionBasis::Content || plan.choice->decision.languageName.empty())
    return {};
  const Tarsel::Core::CharsetDecision& decision = plan.choice->decision;
  std::string text = "; " + decision.languageName;
  // A margin of zero or less is left out and the language stands alone; 343.14 is shown as "343.1
  // bits ahead".
  if (decision.marginBits > 0) {
    char margin[32];
    std::snprintf(margin, sizeof margin, "%.1f", decision.marginBits);
    text += std::string(", ") + margin + " bits ahead";
  }
  return text;
}

// With -v, the kernel and path that read the text: " [UTF-16 decoder ssse3]".
std::string PathShown(const Invocation& invocation, const ConversionResult& result) {
  return invocation.verbose && !result.kernelPath.empty() ? " [" + result.kernelPath + "]" : "";
}

} // namespace

Outcome CarryOut(const Invocation& invocation, Plan& plan, Sink& sink) {
  Outcome outcome;
  outcome.name = plan.name;
  if (plan.kind == Plan::Refuse) {
    // A whole reason already tells what became of the file; any other gets the sink's words, such
    // as "; 'out.txt' was not created". The sink has not been opened here, so AfterFailure must
    // work without Open.
    outcome = Failure(plan, plan.reasonIsWhole ? plan.reason : plan.reason + "; " + sink.AfterFailure(plan));
    // Set after the assignment from Failure, which would overwrite it; failures during a
    // conversion do not set it.
    outcome.refused = true;
    return outcome;
  }
  if (plan.kind == Plan::Skip) {
    outcome.kind = Outcome::Skipped;
    outcome.skippedFor = "binary";
    outcome.message = FailureLine(plan.name, plan.reason + ", skipped");
    outcome.json = JsonRecord(plan, outcome, ",\"skipped\":" + JsonString(plan.reason));
    return outcome;
  }
  const std::string shown = QuotedName(plan.name) + ": ";
  try {
    if (plan.kind == Plan::LeaveUtf8) {
      // Read through once to be sure, into nothing.
      Tarsel::Core::ConversionOptions check;
      check.keepDeclarations = true;
      const auto nowhere = Tarsel::Core::DataOutputFile::Open(ioPath("/dev/null"));
      // Invalid input throws from here to the handlers below, so a file chosen as UTF-8 can still
      // end as failed.
      const ConversionResult result = CharsetEncoding::ConvertToUtf8(*plan.input, *nowhere, *plan.choice, check);
      outcome.bytes = result.bytesRead;
      outcome.kind = Outcome::AlreadyUtf8;
      outcome.line = shown + "already UTF-8, left as it is" + PathShown(invocation, result);
      outcome.json = JsonRecord(plan, outcome, "");
      return outcome;
    }
    Tarsel::Core::ConversionOptions options;
    // With no mark option given, no mark is asked for.
    options.mark = invocation.mark.value_or(false);
    options.keepDeclarations = invocation.keepDeclarations;
    const ConversionResult result = CharsetEncoding::ConvertToUtf8(*plan.input, sink.Open(plan), *plan.choice, options);
    // Must follow the conversion: for a sink that replaces a file this commits the new one, and
    // text cut short by an exception must not get there. The outcome becomes Converted only
    // afterwards, so a failing commit is told as a failure.
    sink.Complete(plan, result.bytesLeftOut);
    outcome.kind = Outcome::Converted;
    outcome.bytes = result.bytesRead;
    // Reads like "NAME: KOI8-R (BASIS; Russian, 343.1 bits ahead) -> UTF-8", then any declarations
    // and, with -v, the kernel path.
    outcome.line = shown + Displayed(plan.choice->charset) + " (" + DecisionBasisName(plan.choice->basis) +
                   ReadAs(plan) + ") -> UTF-8" +
                   Displayed(Declarations(result)) + PathShown(invocation, result);
    // The file still counts as converted; the message comes in addition to its line.
    if (result.bytesLeftOut != 0)
      outcome.message = FailureLine(plan.name, "ignored the lone last byte of its UTF-16 text");
    outcome.json = JsonRecord(plan, outcome, ",\"declarations\":" + JsonDeclarations(result), invocation.dryRun);
  } catch (const Interrupted&) {
    // Carries no message and no JSON, just the name and kind.
    outcome.kind = Outcome::Interrupted;
  } catch (const LeftAsItIs& left) {
    // Its text already says the file was left as it is, so AfterFailure adds nothing; this handler
    // has to stand before the general one, which would add it.
    return Failure(plan, left.what());
  } catch (const std::exception& failure) {
    return Failure(plan, ConversionFailureText(failure) + "; " + sink.AfterFailure(plan));
  }
  return outcome;
}

Outcome SkippedByTheWalk(const std::string& name, const WalkSkip& skip) {
  Outcome outcome;
  outcome.name = name;
  outcome.kind = Outcome::Skipped;
  outcome.skippedFor = skip.counted;
  outcome.message = FailureLine(name, skip.reason);
  // Written out by hand because JsonRecord needs a Plan; keep its fields in step with that
  // function's.
  outcome.json = "{\"file\":" + JsonString(name) + ",\"charset\":null,\"outcome\":\"skipped\",\"skipped\":" +
                 JsonString(skip.reason) + "}";
  return outcome;
}

Outcome SkippedAsTheSameFile(const std::string& name, const std::string& first) {
  Outcome outcome;
  outcome.name = name;
  outcome.kind = Outcome::Skipped;
  outcome.skippedFor = "duplicate";
  const std::string reason = "the same file as " + QuotedName(first) + ", taken once";
  // Goes into `line`, not `message` as for the walk's skips: "'b': the same file as 'a', taken
  // once".
  outcome.line = QuotedName(name) + ": " + reason;
  outcome.json = "{\"file\":" + JsonString(name) + ",\"charset\":null,\"outcome\":\"skipped\",\"skipped\":" +
                 JsonString(reason) + "}";
  return outcome;
}

} // namespace charset_recode
