/*
 * Turns an operand into an input stream; only the exact name "-" means standard input, so "./-"
 * opens a file.
 */
#include "Inputs.h"

#include <unistd.h>

namespace charset_recode {

boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenInput(const std::string& name) {
  if (name == "-")
    return Tarsel::Core::DataInputFile::FromDescriptor(STDIN_FILENO, Tarsel::ioPath("-"));
  return Tarsel::Core::DataInputFile::Create(Tarsel::ioPath(name));
}

} // namespace charset_recode
