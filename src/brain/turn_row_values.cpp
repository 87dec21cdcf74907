#include "brain/turn_row_values.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quorvex::brain {
namespace {

constexpr std::string_view kTracesKey = "modelCallTraces";

// The turn's own fields: the columns of its row, its events, its traces, the tool
// count the load derives, and the `metadata` object itself.
constexpr std::array<std::string_view, 12> kTurnFieldKeys = {
    "id",    "userMessage",       "startedAt",  "completedAt",     "tokenUsage", "rawEvents",
    "model", "remoteTunnelRunId", "cloudRunId", "modelCallTraces", "toolCount",  "metadata"};

bool is_turn_field_key(std::string_view key) { return std::ranges::find(kTurnFieldKeys, key) != kTurnFieldKeys.end(); }

}  // namespace

std::uint64_t count_tool_call_events(const Json* events) {
  if (events == nullptr || !events->is_array()) return 0;
  std::uint64_t count = 0;
  for (const auto& event : *events) {
    if (!event.is_object()) continue;
    auto type = event.find("type");
    if (type != event.end() && type->is_string() && type->get_ref<const std::string&>() == "tool_call")
      ++count;
  }
  return count;
}

Result<std::optional<std::string>> optional_json_text(const Json* value) {
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  auto text = to_json_text(*value);
  if (!text.ok()) return Err(text);
  return std::optional<std::string>(std::move(text).value());
}

Json turn_metadata_without_traces(const Json& turn) {
  if (!turn.is_object()) return Json::object();
  auto metadata = turn.find("metadata");
  if (metadata != turn.end() && metadata->is_object()) {
    Json copy = *metadata;
    copy.erase(std::string(kTracesKey));
    return copy;
  }
  // A loaded turn: the stored metadata is what remains beside the turn's own fields.
  Json spread = Json::object();
  for (auto it = turn.begin(); it != turn.end(); ++it) {
    if (!is_turn_field_key(it.key())) spread[it.key()] = it.value();
  }
  return spread;
}

}  // namespace quorvex::brain
