// Writes the tool's manual page from the text of its --help.
//   charset-recode-manual VERSION OUTPUT

#include <fstream>
#include <iostream>
#include <string>

#include "HelpText.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: charset-recode-manual VERSION OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << charset_recode::ManualPage(argv[1]);
  out.close();
  return out ? 0 : 1;
}
