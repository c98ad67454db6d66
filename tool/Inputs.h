#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/DataInputFile.h>

namespace charset_recode {

// The stream of a FILE operand: standard input for "-", else the file.
boost::intrusive_ptr<Tarsel::Core::DataInputFile> OpenInput(const std::string& name);

} // namespace charset_recode
