#include "plan/Plan.h"

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>

#include "plan/ConversionDecision.h"
#include "report/DecisionText.h"
#include "report/FailureText.h"
#include "plan/Inputs.h"

namespace charset_recode {

using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DecisionBasis;

namespace {

// A file that is UTF-8 already is rewritten only to make the files alike:
// when --mark or --no-mark was given and its mark is not as they ask.
bool RewritesUtf8(const Invocation& invocation, Tarsel::Core::DataInputFile& input) {
  if (!invocation.mark)
    return false;
  const bool marked = CharsetEncoding::CheckStringForUnicode(input.Peek(4)) == CharsetEncoding::UTF8;
  return marked != *invocation.mark;
}

void Decide(const Invocation& invocation, Plan& plan) {
  // A --from that names nothing convertible fails every file, those it
  // would not have read too: the job is not what was asked for.
  if (!invocation.from.empty() && !CharsetEncoding::ConvertsFrom(invocation.from)) {
    plan.reason = Tarsel::Core::UnsupportedCharset(invocation.from).what();
    return;
  }
  const CharsetDecision& decision = *plan.decision;
  const std::string decided = decision.Answered() ? ConversionCharset(decision) : "";
  if (IsBinary(decision)) {
    // Nothing to convert: a folder job goes on; IN to OUT has nothing to
    // write, which is its failure.
    plan.kind = invocation.inPlace ? Plan::Skip : Plan::Refuse;
    plan.reason = invocation.inPlace ? decision.reason : decision.reason + ", no text to convert";
    return;
  }
  // A Unicode form, by its mark or by its content, is no legacy charset to
  // name: UTF-8 is read as --from says only when asked to.
  // ASCII as far as the decision looked is not yet known to be UTF-8.
  const bool unicode = (decided == CharsetEncoding::UTF8 && !decision.asciiSoFar) ||
                       decided == CharsetEncoding::UTF16_LE || decided == CharsetEncoding::UTF16_BE ||
                       decided == CharsetEncoding::UTF32_LE || decided == CharsetEncoding::UTF32_BE;
  const bool named = !invocation.from.empty() &&
                     (!unicode || (invocation.rereadUtf8 && decided == CharsetEncoding::UTF8 &&
                                   decision.basis != DecisionBasis::Mark));
  if (named) {
    plan.charset = invocation.from;
    plan.basis = "named";
  } else if (!decision.Answered()) {
    plan.reason = RefusalText(decision);
    return;
  } else {
    plan.charset = decided;
    plan.basis = Tarsel::Core::DecisionBasisName(decision.basis);
  }
  plan.kind = invocation.inPlace && !named && plan.charset == CharsetEncoding::UTF8 &&
                      !RewritesUtf8(invocation, *plan.input)
                  ? Plan::LeaveUtf8
                  : Plan::Convert;
}

} // namespace

Plan MakePlan(const Invocation& invocation, const Operand& operand) {
  Plan plan;
  plan.name = operand.name;
  try {
    if (invocation.inPlace) {
      plan.target = OpenedAndVetted(invocation, operand);
      plan.input = plan.target.input;
    } else
      plan.input = OpenInput(operand.name);
    plan.decision = ConversionDecisionOf(*plan.input, !invocation.from.empty());
    Decide(invocation, plan);
  } catch (const LeftAsItIs& left) {
    plan.reason = left.what();
    plan.reasonIsWhole = true;
  } catch (const std::exception& failure) {
    // Nothing was opened, or reading it failed: the reason is all there is.
    plan.reason = FailureText(failure);
    plan.reasonIsWhole = !plan.input;
  }
  if (plan.kind == Plan::Refuse || plan.kind == Plan::Skip) {
    plan.input.reset(); // closed now: a long job holds no descriptor for it
    plan.target = TargetFile();
  }
  return plan;
}

} // namespace charset_recode
