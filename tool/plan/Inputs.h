#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/DataInputFile.h>

#include "options/CommandLine.h"

namespace charset_recode {

// The stream of a FILE operand: standard input for "-", else the file.
boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenInput(const std::string& name);

// Where the walk found operand `index`; nothing for one given as it is.
const std::optional<WalkedEntry>& WalkedAt(const Invocation& invocation, std::size_t index);

// The stream of operand `index`: a file the walk found, opened by its name
// in the folder that listed it and held to the file found there; else as
// OpenInput opens it.
boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenOperand(const Invocation& invocation, std::size_t index);

} // namespace charset_recode
