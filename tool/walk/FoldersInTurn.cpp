#include "walk/FoldersInTurn.h"

#include <unordered_map>

namespace charset_recode {

std::vector<std::size_t> FoldersInTurn(const std::vector<std::string>& folders) {
  // Each folder's items, the folders in the order they first come.
  std::unordered_map<std::string, std::size_t> groupOf;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const auto [found, isNew] = groupOf.emplace(folders[i], groups.size());
    if (isNew)
      groups.emplace_back();
    groups[found->second].push_back(i);
  }
  // A turn for each folder that has items left; a folder done leaves the
  // turns, so that one large folder among many small ones costs no more.
  std::vector<std::size_t> order;
  order.reserve(folders.size());
  std::vector<std::size_t> left(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g)
    left[g] = g;
  for (std::size_t round = 0; !left.empty(); ++round) {
    std::size_t kept = 0;
    for (const std::size_t g : left) {
      order.push_back(groups[g][round]);
      if (round + 1 < groups[g].size())
        left[kept++] = g;
    }
    left.resize(kept);
  }
  return order;
}

} // namespace charset_recode
