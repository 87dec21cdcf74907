#pragma once
// When seated file bodies leave the conversation: the paths a tool round touched, and the per-path
// countdown a turn keeps across its rounds. A touched path is set to 2; every round that leaves it
// untouched takes one off, so a seated path leaves at the second round in a row that does not touch it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/json.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {

using SeatCountdown = std::map<std::string, std::uint8_t>;

inline constexpr std::uint8_t kTouchedSeatCount = 2;

// The normalised paths the results name in "inspectPaths" and in their changed files (changed_files.h), each
// once, in order of first appearance.
std::vector<std::string> collect_touched_paths(std::span<const ToolResult> results);

// The paths the round's results changed or inspected: the changed files of "mutation" results, the
// `inspectPaths` of "inspect" and "terminal" results; normalised, each once, in order.
std::vector<std::string> collect_mutated_result_paths(std::span<const ToolResult> results);

// The earlier reads the round's mutations that changed a file released: their changed files' released reads
// (else the `previous_file_reads_no_longer_needed` of their `emittedArguments`); normalised, each once, in
// order.
std::vector<std::string> collect_emitted_mutation_paths(std::span<const ToolResult> results);

// Counts the round down and answers the seated paths to unseat now (in no particular order).
std::vector<std::string> expire_seat_countdowns(SeatCountdown& countdown, const std::set<std::string>& seated,
                                                const std::set<std::string>& touched);

}  // namespace quorvex::tools::wire
