#include "agent/current_versions/confirmation_write_facts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "agent/core/changed_files.h"
#include "agent/current_versions/deposit_block.h"
#include "paths/path_forms.h"

namespace quorvex::tools {
namespace {

using FactsByPath = std::map<std::string, WriteFact>;

// Every block the seats sealed, seat by seat, with the normal form of the path it names.
template <class Visit>
void each_sealed_block(std::span<const wire::InspectSeat> seats, Visit visit) {
  for (const wire::InspectSeat& seat : seats) {
    for (const records::SealedBlock& block : seat.blocks) visit(block, paths::rooted_path_form_or_empty(block.path));
  }
}

FactsByPath gather_facts(const std::vector<std::string>& targets, std::span<const wire::InspectSeat> seats) {
  FactsByPath facts;
  each_sealed_block(seats, [&](const records::SealedBlock& block, const std::string& path) {
    if (path.empty() || std::find(targets.begin(), targets.end(), path) == targets.end()) return;
    const std::optional<std::int64_t> count = block.total_lines;
    if (!count || *count < 1) return;
    WriteFact fact{path, *count};
    if (block.complete_file) {
      facts[path] = std::move(fact);
    } else {
      facts.try_emplace(path, std::move(fact));
    }
  });
  return facts;
}

// The normal forms of the paths of the files the result changed.
std::vector<std::string> completed_paths(const ChangedFiles& changed) {
  std::vector<std::string> paths;
  for (const ChangedFile& change : changed.changes) {
    if (!change.path) continue;
    std::string normal = paths::rooted_path_form_or_empty(*change.path);
    if (!normal.empty()) paths.push_back(std::move(normal));
  }
  return paths;
}

}  // namespace

void attach_confirmation_write_facts(std::vector<ToolResult>& results, const std::vector<std::string>& inspected_paths,
                                     std::span<const wire::InspectSeat> seats) {
  if (inspected_paths.empty()) return;
  std::vector<std::string> targets;
  targets.reserve(inspected_paths.size());
  for (const std::string& path : inspected_paths) targets.push_back(paths::rooted_path_form_or_empty(path));

  const FactsByPath facts = gather_facts(targets, seats);
  if (facts.empty()) return;

  for (ToolResult& result : results) {
    if (result.wire_kind != "mutation") continue;

    const std::vector<std::string> paths = completed_paths(result_changed_files(result));
    WriteConfirmation confirmation;
    std::vector<std::string> seen;
    for (const std::string& path : paths) {
      if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
      seen.push_back(path);
      if (auto fact = facts.find(path); fact != facts.end()) confirmation.facts.push_back(fact->second);
    }
    if (confirmation.facts.empty()) continue;

    each_sealed_block(seats, [&](const records::SealedBlock& block, const std::string& path) {
      if (std::find(paths.begin(), paths.end(), path) != paths.end()) {
        confirmation.file_blocks.push_back(deposit_block_of(block));
      }
    });
    result.confirmation = std::move(confirmation);
  }
}

}  // namespace quorvex::tools
