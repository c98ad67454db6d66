#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace charset_recode {

// An order to take items in, given the folder of each (any key that tells
// folders apart): the folders in turn, each one's items in their own order.
// The kernel names, trades and removes the files of one folder one at a
// time, under the folder's lock, so that threads that replace files of the
// same folder wait for each other, and those of different folders do not.
std::vector<std::size_t> FoldersInTurn(const std::vector<std::string>& folders);

} // namespace charset_recode
