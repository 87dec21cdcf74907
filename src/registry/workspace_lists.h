#pragma once
// List steps over the desktop's workspace records: the AI file policy's normal
// form of a path, and the ranked file list.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::registry {

// The AI file policy's normal form of a path (paths/policy_path.h).
std::string normalize_policy_path(std::string_view path);

// Every entry of `first`, then at most `limit` entries of `second`, in order.
template <class Entry>
std::vector<Entry> ranked_files(const std::vector<Entry>& first, const std::vector<Entry>& second,
                                std::size_t limit) {
  std::vector<Entry> out(first);
  out.insert(out.end(), second.begin(),
             second.begin() + static_cast<std::ptrdiff_t>(std::min(limit, second.size())));
  return out;
}

}  // namespace quorvex::registry
