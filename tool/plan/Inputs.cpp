/*
 * Opens the stream of an operand, either by its plain name or, when the folder walk found it, by
 * way of the folder that listed it. The walk's record decides which, and a walked file must still
 * be the one recorded.
 */
#include "plan/Inputs.h"

#include <unistd.h>

#include <stdexcept>

#include <Tarsel/Core/Pipes.h>

namespace charset_recode {

boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenInput(const std::string& name) {
  if (name == "-") {
    Tarsel::Core::WidenPipe(STDIN_FILENO);
    return Tarsel::Core::DataInputFile::FromDescriptor(STDIN_FILENO, Tarsel::ioPath("-"));
  }
  return Tarsel::Core::DataInputFile::Create(Tarsel::ioPath(name));
}

const std::optional<WalkedEntry>& WalkedAt(const Invocation& invocation, std::size_t index) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::optional<WalkedEntry> given;
  return index < invocation.walkedEntries.size() ? invocation.walkedEntries[index] : given;
}

boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenOperand(const Invocation& invocation, std::size_t index) {
  const std::string& name = invocation.operands[index];
  const std::optional<WalkedEntry>& walked = WalkedAt(invocation, index);
  if (!walked)
    return OpenInput(name);
  const auto folder = OpenWalkedFolder(walked->folder);
  auto input = Tarsel::Core::DataInputFile::OpenToReplace(*folder, walked->name, Tarsel::ioPath(name));
  // The index is checked before the identity is read; a walked operand with no recorded identity
  // is refused, not opened unchecked.
  if (!input->StatusAtOpen().IsRegular() || index >= invocation.walkedIdentities.size() ||
      invocation.walkedIdentities[index] != input->StatusAtOpen().identity)
    throw std::runtime_error("no longer the file the walk found there; left alone");
  return input;
}

} // namespace charset_recode
