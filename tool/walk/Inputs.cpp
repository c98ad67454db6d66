/*
 * Opens operands for reading: a walked file through its folder's handle, then checked against what
 * the walk recorded, and other names directly or from standard input.
 */
#include "walk/Inputs.h"

#include <unistd.h>

#include <stdexcept>

#include <Tarsel/Core/Pipes.h>

#include "walk/FolderWalk.h"

namespace charset_recode {

boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenInput(const std::string& name) {
  if (name == "-") {
    Tarsel::Core::WidenPipe(STDIN_FILENO);
    return Tarsel::Core::DataInputFile::FromDescriptor(STDIN_FILENO, Tarsel::ioPath("-"));
  }
  return Tarsel::Core::DataInputFile::Create(Tarsel::ioPath(name));
}

boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenOperand(const Operand& operand) {
  if (!operand.walked)
    return OpenInput(operand.name);
  const auto folder = OpenWalkedFolder(operand.walked->folder);
  auto input = Tarsel::Core::DataInputFile::OpenToReplace(*folder, operand.walked->name, Tarsel::ioPath(operand.name));
  // Compared on the opened file, not by looking at the path again, so a name that passed to
  // another file since the walk throws here.
  if (!input->StatusAtOpen().IsRegular() || operand.identity != input->StatusAtOpen().identity)
    throw std::runtime_error("no longer the file the walk found there; left alone");
  return input;
}

} // namespace charset_recode
