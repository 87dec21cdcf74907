#include "agent/current_versions/confirmation_write_facts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "agent/core/changed_files.h"
#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/deposit_block.h"
#include "agent/current_versions/round_file_seats.h"
#include "paths/path_forms.h"

namespace quorvex::tools {
namespace {

// A block's line count: integers as they are, fractions cut toward zero, NaN 0, saturated at the signed
// 64-bit range; none for a value that is no number.
std::optional<std::int64_t> line_count(const Json& value) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (value.is_number_unsigned()) {
    const auto count = value.get<std::uint64_t>();
    return count > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(count);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_number_float()) return std::nullopt;
  const double count = value.get<double>();
  if (std::isnan(count)) return 0;
  if (count >= 9223372036854775807.0) return kMax;
  if (count <= -9223372036854775808.0) return kMin;
  return static_cast<std::int64_t>(count);
}

using FactsByPath = std::map<std::string, WriteFact>;

// Every block the seats sealed, seat by seat.
template <class Visit>
void each_sealed_block(std::span<const wire::InspectSeat> seats, Visit visit) {
  for (const wire::InspectSeat& seat : seats) {
    for (const Json& block : seat.blocks) visit(block);
  }
}

FactsByPath gather_facts(const std::vector<std::string>& targets, std::span<const wire::InspectSeat> seats) {
  FactsByPath facts;
  each_sealed_block(seats, [&](const Json& block) {
    if (!block.is_object()) return;
    const std::string path = read_block_source_path(block);
    if (path.empty() || std::find(targets.begin(), targets.end(), path) == targets.end()) return;
    const Json* lines = deposit_block_total_lines_value(block);
    const std::optional<std::int64_t> count = lines ? line_count(*lines) : std::nullopt;
    if (!count || *count < 1) return;
    const bool is_complete = deposit_block_complete(block);
    WriteFact fact{path, *count};
    if (is_complete) {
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

    each_sealed_block(seats, [&](const Json& block) {
      if (!block.is_object()) return;
      const std::string path = read_block_source_path(block);
      if (std::find(paths.begin(), paths.end(), path) != paths.end()) confirmation.file_blocks.push_back(block);
    });
    result.confirmation = std::move(confirmation);
  }
}

}  // namespace quorvex::tools
