// Writes the tool's manual page and bash completion script, both made from
// its option table and help text.
//   charset-recode-documents VERSION MANUAL-PAGE COMPLETION-SCRIPT

#include <fstream>
#include <iostream>
#include <string>

#include "options/BashCompletion.h"
#include "options/ManualPage.h"

namespace {

bool Write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out)
    std::cerr << "charset-recode-documents: cannot write " << path << '\n';
  return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: charset-recode-documents VERSION MANUAL-PAGE COMPLETION-SCRIPT\n";
    return 2;
  }
  const bool manual = Write(argv[2], charset_recode::ManualPage(argv[1]));
  const bool completion = Write(argv[3], charset_recode::BashCompletion());
  return manual && completion ? 0 : 1;
}
