#include "Commands.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include <CharsetRecode/CharsetEncoding.h>

#include "report/DecisionText.h"
#include "report/DisplayText.h"
#include "report/FailureText.h"
#include "LanguageTag.h"
#include "report/Messages.h"
#include "walk/Inputs.h"
#include "walk/ParallelFor.h"

namespace charset_recode {

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;

namespace {

struct Answer {
  std::optional<std::string> value; // nothing when it failed or was skipped
  std::string failure;
  std::string skipped; // the folder walk's reason to pass it by
};

// The answers of operands the folder walk skipped: no answer and no
// failure, only the reason.
void MarkSkipped(const Invocation& invocation, std::vector<Answer>& answers) {
  for (std::size_t i = 0; i < invocation.operands.size() && i < answers.size(); ++i)
    if (invocation.operands[i].skip)
      answers[i] = Answer{std::nullopt, {}, invocation.operands[i].skip->reason};
}

template <class Operation>
Answer Ask(Operation operation) {
  Answer answer;
  try {
    answer.value = operation();
  } catch (const std::exception& failure) {
    answer.failure = FailureText(failure);
  }
  return answer;
}

// Prints one record per argument in the order given, each ended by a
// newline or, with -0, a zero byte: the argument's name and its answer, or
// with -b the answer alone, and an empty one for an argument that failed,
// so that answers and arguments pair up. Failures go to standard error.
int Report(const std::vector<Operand>& arguments, const std::vector<Answer>& answers, const char* none,
           const Invocation& invocation) {
  const char end = invocation.null ? '\0' : '\n';
  int status = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!answers[i].skipped.empty()) {
      ReportFailure(arguments[i].name, answers[i].skipped);
      continue;
    }
    if (!answers[i].value) {
      ReportFailure(arguments[i].name, answers[i].failure);
      if (invocation.brief)
        std::cout << end;
      status = 1;
      continue;
    }
    const std::string& value = answers[i].value->empty() ? none : *answers[i].value;
    std::cout << (invocation.brief ? "" : QuotedName(arguments[i].name) + ": ") << Displayed(value) << end;
  }
  return status;
}

// The sample is held whole while it is judged: --sample all of an endless
// stream, or of a sparse file of terabytes, is judged by this much, and
// says so.
constexpr std::uint64_t kLargestSample = std::uint64_t{8} << 20;

// Notes come from the threads of detect.
std::mutex noting;

// The library's own answer, from its own 100-byte read, with its fallback.
std::string LibraryAnswer(const Operand& operand) {
  if (operand.name != "-" && !operand.walked)
    return CharsetEncoding::DetectCharsetEncoding(ioPath(operand.name));
  std::string answer = CharsetEncoding::DetectStringCharsetEncoding(OpenOperand(operand)->Peek(100));
  if (!answer.empty())
    return answer;
  return CharsetEncoding::UserLanguageCharset();
}

// The decision that to-utf8 acts on, over the sample asked for; with
// --sample 100 the library's 100-byte answer instead. Empty for no answer.
std::string DetectOne(const Invocation& invocation, const Operand& operand) {
  const std::string& file = operand.name;
  if (invocation.sample == 100u && !invocation.verbose && !invocation.json)
    return LibraryAnswer(operand);
  Tarsel::Core::DecisionOptions options;
  const std::uint64_t asked = invocation.sample.value_or(options.sampleSize);
  options.sampleSize = std::min(asked, kLargestSample);
  const Tarsel::Core::CharsetDecision decision = CharsetEncoding::DecideCharset(*OpenOperand(operand), options);
  if (asked > kLargestSample && decision.bytesExamined == kLargestSample) {
    const std::lock_guard<std::mutex> lock(noting);
    ReportFailure(file, "judged by its first " + std::to_string(kLargestSample >> 20) +
                            " MiB only; --sample reads no more of a file");
  }
  if (invocation.json)
    return JsonDecision(file, decision);
  if (invocation.verbose)
    return VerboseDecision(decision);
  return decision.charset;
}

// One JSON object a line for each file, its error included.
int ReportJson(const std::vector<Operand>& files, const std::vector<Answer>& answers) {
  int status = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (answers[i].value) {
      std::cout << *answers[i].value << '\n';
      continue;
    }
    if (!answers[i].skipped.empty()) {
      std::cout << JsonSkipped(files[i].name, answers[i].skipped) << '\n';
      ReportFailure(files[i].name, answers[i].skipped);
      continue;
    }
    std::cout << JsonError(files[i].name, answers[i].failure) << '\n';
    ReportFailure(files[i].name, answers[i].failure);
    status = 1;
  }
  return status;
}

} // namespace

int Detect(const Invocation& invocation) {
  const std::vector<Operand>& files = invocation.operands;
  std::vector<Answer> answers(files.size());
  const unsigned threads = invocation.jobs != 0 ? invocation.jobs : std::max(1u, std::thread::hardware_concurrency());
  ForEachInParallel(files.size(), threads, [&](std::size_t i) {
    if (!files[i].skip)
      answers[i] = Ask([&] { return DetectOne(invocation, files[i]); });
  });
  MarkSkipped(invocation, answers);
  if (invocation.json)
    return ReportJson(files, answers);
  return Report(files, answers, "unknown", invocation);
}

int CheckMarks(const Invocation& invocation) {
  std::vector<Answer> answers;
  for (const Operand& file : invocation.operands)
    answers.push_back(Ask([&] {
      return file.name == "-" || file.walked ? CharsetEncoding::CheckStringForUnicode(OpenOperand(file)->Peek(4))
                                             : CharsetEncoding::CheckForUnicode(ioPath(file.name));
    }));
  return Report(invocation.operands, answers, "none", invocation);
}

int CodePages(const Invocation& invocation) {
  std::vector<Answer> answers;
  for (const Operand& tag : invocation.operands)
    answers.push_back(
        Ask([&] { return Tarsel::Core::GetDefaultWindowsCodePageForISOLanguage(TableFormOfTag(tag.name)); }));
  return Report(invocation.operands, answers, "unknown", invocation);
}

int Fallback() {
  const std::string answer = CharsetEncoding::UserLanguageCharset();
  std::cout << (answer.empty() ? "unknown" : Displayed(answer)) << '\n';
  return 0;
}

} // namespace charset_recode
