#include "DryRun.h"

#include <iostream>
#include <vector>

#include <CharsetRecode/CharsetEncoding.h>
#include <Tarsel/Core/DataOutputFile.h>

#include "ConversionDecision.h"
#include "DecisionText.h"
#include "DisplayText.h"
#include "FailureText.h"
#include "InPlaceFiles.h"
#include "Inputs.h"
#include "Messages.h"

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataOutputFile;

namespace {

// The input as the real run opens it: for --in-place, vetted as the real
// run vets it, so that a file it would leave alone fails here too.
boost::intrusive_ptr<Tarsel::Core::DataInputFile> Opened(const Invocation& invocation, const Operand& operand) {
  if (!invocation.inPlace)
    return OpenInput(operand.name);
  std::string target;
  return OpenedAndVetted(invocation, operand, target);
}

bool DryRunOne(const Invocation& invocation, const Operand& operand) {
  const std::string& file = operand.name;
  std::string charset;
  try {
    const auto input = Opened(invocation, operand);
    if (!invocation.from.empty()) {
      charset = invocation.from;
      if (invocation.json)
        std::cout << JsonNamed(file, charset) << '\n';
    }
    Tarsel::Core::CharsetDecision decision;
    if (invocation.from.empty()) {
      decision = ConversionDecisionOf(*input);
      if (invocation.json)
        std::cout << JsonDecision(file, decision) << '\n';
      if (!decision.Answered())
        throw Refusal(RefusalText(decision));
      charset = ConversionCharset(decision);
      if (!invocation.json)
        std::cout << QuotedName(file) << ": " << ConversionLine(decision, invocation.inPlace) << '\n';
    } else if (!invocation.json) {
      std::cout << QuotedName(file) << ": " << Displayed(charset) << " (named) -> UTF-8\n";
    }
    // All of it read as the real run reads it, into nothing.
    CharsetEncoding::Utf8FromCharset(*input, *DataOutputFile::Open(ioPath("/dev/null")), charset);
    return true;
  } catch (const std::exception& failure) {
    if (invocation.json && charset.empty() && dynamic_cast<const Refusal*>(&failure) == nullptr)
      std::cout << JsonError(file, FailureText(failure)) << '\n';
    ReportFailure(file, failure);
  }
  return false;
}

} // namespace

int DryRun(const Invocation& invocation) {
  std::vector<Operand> files;
  if (invocation.inPlace)
    files = OnceEach(invocation);
  else
    files.push_back({invocation.operands.front(), std::nullopt}); // OUT is not written
  bool all = true;
  for (const Operand& file : files)
    all = DryRunOne(invocation, file) && all;
  return all ? 0 : 1;
}

} // namespace charset_recode
