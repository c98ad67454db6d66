#include "plan/Plan.h"

#include <CharsetRecode/CharsetEncoding.h>

#include "report/DecisionText.h"
#include "report/FailureText.h"
#include "walk/Inputs.h"

namespace charset_recode {

using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ConversionChoice;
using Tarsel::Core::ConversionRefusal;

namespace {

void Decide(const Invocation& invocation, Plan& plan) {
  Tarsel::Core::ChoiceOptions options;
  options.rereadUtf8 = invocation.rereadUtf8;
  options.force = invocation.force;
  // A --from that names nothing convertible throws for every file, those it
  // would not have read too: the job is not what was asked for.
  plan.choice = CharsetEncoding::ChooseConversion(*plan.input, invocation.from, options);
  const ConversionChoice& choice = *plan.choice;
  switch (choice.refusal) {
  case ConversionRefusal::None:
    plan.kind = invocation.inPlace && choice.LeavesAsItIs(invocation.mark) ? Plan::LeaveUtf8 : Plan::Convert;
    return;
  case ConversionRefusal::BinaryData:
    // Nothing to convert: a folder job goes on; IN to OUT has nothing to
    // write, which is its failure.
    plan.kind = invocation.inPlace ? Plan::Skip : Plan::Refuse;
    plan.reason = invocation.inPlace ? choice.reason : choice.reason + ", no text to convert";
    return;
  case ConversionRefusal::Undecided:
    plan.reason = RefusalText(choice.decision);
    return;
  case ConversionRefusal::NamedReadsNoLanguage:
    plan.reason = choice.reason + "; --force converts it as named";
    return;
  }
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
