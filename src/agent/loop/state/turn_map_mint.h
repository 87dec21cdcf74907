#pragma once
// The workspace map a turn last minted, with what it was minted from: the folder, the attached folders,
// the question and answer it ranks for, the files the conversation holds and how the folders stood. A later
// seating whose inputs are the same seats the same text again instead of listing and ranking the folders
// once more, until a round may have changed the tree (anything but a read of the workspace or the web, or a
// question to the person) or the folders changed beside the turn: their tree generations (raised by the
// watcher for every batch of changes on disk and by the app's own file operations), their index stores or
// their file policies.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "ports/app_paths.h"
#include "records/chat_lane_records.h"
#include "workspace/tree_generations.h"

namespace quorvex::host_turn {

struct TurnMapInputs {
  std::string root;
  std::vector<records::BoundFolder> attached;
  std::string user;
  std::string assistant;
  std::vector<std::string> in_context;
  std::string folders_stamp;  // how the folders stood (folders_stamp below)
  bool operator==(const TurnMapInputs&) const = default;
};

struct TurnMapMint {
  TurnMapInputs inputs;
  std::string text;
};

// What mints a map's text from its inputs; none when it cannot.
using MapMint = std::function<std::optional<std::string>(const TurnMapInputs& inputs)>;

// The kept map's text when it was minted from the same inputs, else `mint`'s, kept in its place (nothing
// is kept when the mint gives none).
std::optional<std::string> kept_or_minted(std::optional<TurnMapMint>& kept, TurnMapInputs inputs, const MapMint& mint);

// Whether the round's results leave the folders' trees as they were: every result is of the wire kind of a
// family that declares it leaves the workspace unchanged (agent/core/tool_unit.h: a read of the workspace, a
// search of it or the web, a question to the person). A write, a terminal command, a browser, an MCP tool or
// a kind no family declares may have changed them.
bool round_leaves_tree(std::span<const tools::ToolResult> results);

// How each of the folders stands, in order: its tree generation (none without `generations`), the size and
// change time of its index store and the store's write-ahead log, and of its file policy. A folder changed
// on disk while watched, re-indexed or given another policy gives another text. Reads only the counters and
// the files' status.
std::string folders_stamp(const ports::AppPaths& app, workspace::TreeGenerations* generations,
                          std::span<const std::string> folders);

}  // namespace quorvex::host_turn
