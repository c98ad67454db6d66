#include "DryRun.h"

#include <iostream>
#include <vector>

#include <CharsetRecode/CharsetEncoding.h>
#include <Tarsel/Core/DataOutputFile.h>

#include "ConversionDecision.h"
#include "DecisionText.h"
#include "DisplayText.h"
#include "FailureText.h"
#include "Inputs.h"
#include "Messages.h"

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataOutputFile;

namespace {

bool DryRunOne(const Invocation& invocation, const std::string& file) {
  std::string charset;
  try {
    const auto input = OpenInput(file);
    if (!invocation.from.empty()) {
      charset = invocation.from;
      if (invocation.json)
        std::cout << JsonNamed(file, charset) << '\n';
    }
    Tarsel::Core::CharsetDecision decision;
    if (invocation.from.empty()) {
      decision = CharsetEncoding::DecideCharset(*input, Tarsel::Core::DecisionOptions());
      if (invocation.json)
        std::cout << JsonDecision(file, decision) << '\n';
      if (!decision.Answered())
        throw Refusal(RefusalText(decision));
      charset = ConversionCharset(decision);
      if (!invocation.json)
        std::cout << Displayed(file) << ": " << ConversionLine(decision, invocation.inPlace) << '\n';
    } else if (!invocation.json) {
      std::cout << Displayed(file) << ": " << Displayed(charset) << " (named) -> UTF-8\n";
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
  std::vector<std::string> files = invocation.operands;
  if (!invocation.inPlace && files.size() > 1)
    files.resize(1); // OUT is not written
  bool all = true;
  for (const std::string& file : files)
    all = DryRunOne(invocation, file) && all;
  return all ? 0 : 1;
}

} // namespace charset_recode
