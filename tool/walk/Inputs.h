#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/DataInputFile.h>

#include "operands/Operand.h"

namespace charset_recode {

// The stream of a FILE operand: standard input for "-", else the file.
boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenInput(const std::string& name);

// The stream of `operand`: a file the walk found, opened by its name in the
// folder that listed it and held to the file found there; else as OpenInput
// opens it.
boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenOperand(const Operand& operand);

} // namespace charset_recode
