#include "workspace/tree_generations.h"

#include <limits>

#include "support/watch_key.h"

namespace quorvex::workspace {

TreeGenerations::TreeGenerations() : counters_("workspace tree generation map") {}

void TreeGenerations::set(const std::filesystem::path& root, std::uint64_t generation) {
  auto counters = counters_.lock();
  if (!counters.ok()) return;
  (**counters)[support::watch_key_for_path(root)] = generation;
}

void TreeGenerations::note_write(const std::filesystem::path& root) {
  auto counters = counters_.lock();
  if (!counters.ok()) return;
  std::uint64_t& counter = (**counters)[support::watch_key_for_path(root)];
  if (counter < std::numeric_limits<std::uint64_t>::max()) ++counter;
}

std::uint64_t TreeGenerations::get(const std::filesystem::path& root) {
  auto counters = counters_.lock();
  if (!counters.ok()) return 0;
  auto found = (*counters)->find(support::watch_key_for_path(root));
  return found == (*counters)->end() ? 0 : found->second;
}

}  // namespace quorvex::workspace
