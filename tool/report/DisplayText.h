#pragma once

#include <string>

namespace charset_recode {

// A name as the shell would take it back, quoted the way ls and coreutils'
// messages do (their shell-escape style): plain as it is when nothing in it
// needs quoting ("notes.txt"); in single quotes when the shell would read
// something in it otherwise ('my notes.txt'); what a terminal cannot show
// or would act on (control characters, C1, bidi controls, bytes that are
// no UTF-8) as $'...' escapes: 'new'$'\n''line.txt'. A name that holds a
// backslash and three digits is quoted, so that it never looks like one
// that holds the character they stand for.
std::string QuotedName(const std::string& name);

// The same, always in quotes: a name or a value within a sentence
// ("no command 'nope'").
std::string Quoted(const std::string& text);

// Text that is no name (a reason, an answer) as a terminal line may show
// it: what a terminal cannot show or would act on as a backslash and three
// octal digits, "a\012b"; the rest, backslashes too, as it is, so that the
// names quoted within it stay as QuotedName made them.
std::string Displayed(const std::string& text);

} // namespace charset_recode
