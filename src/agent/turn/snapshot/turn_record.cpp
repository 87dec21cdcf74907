#include "agent/turn/snapshot/turn_record.h"

#include <limits>
#include <utility>

#include "brain/stored_event_feed.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/snapshot/model_call_trace.h"
#include "agent/turn/world/turn_ids.h"

namespace quorvex::turn {

namespace {

std::uint32_t fresh_prompt_tokens(const llm::LlmUsage& usage) {
  return usage.prompt_tokens > usage.cached_tokens ? usage.prompt_tokens - usage.cached_tokens : 0;
}

std::string user_event_id(std::string_view turn_id) { return std::string(turn_id) + ":user"; }

}  // namespace

Json snapshot_user_metadata(const TurnSnapshotState& state) {
  Json metadata = Json::object();
  if (state.model_content) {
    const std::string content = trimmed(*state.model_content);
    if (!content.empty() && content != trim_white_space(state.user_text)) metadata["modelContent"] = content;
  }
  if (state.origin == records::TurnOrigin::kOrchestrator) {
    metadata["viaRoduzazed"] = true;
    metadata["humanProxy"] = true;
    metadata["actor"] = "roduzazed";
  }
  return metadata;
}

Json snapshot_turn_record(TurnSnapshotState& state) {
  const Json user_metadata = snapshot_user_metadata(state);
  Json raw_events = Json::array();

  Json user_event = Json{{"id", user_event_id(state.turn_id)},
                         {"type", "message"},
                         {"role", "user"},
                         {"content", state.user_text},
                         {"createdAt", state.started_at}};
  if (state.images) user_event["images"] = *state.images;
  if (!user_metadata.empty()) user_event["metadata"] = user_metadata;
  raw_events.push_back(std::move(user_event));

  std::size_t last_spoken = state.segments.size();
  for (std::size_t i = 0; i < state.segments.size(); ++i) {
    if (!state.segments[i].content.empty()) last_spoken = i;
  }
  const std::string completed_at = now_rfc3339();
  const llm::LlmUsage& usage = state.usage;
  Json snake_usage = snake_case_usage_json(usage);
  snake_usage["fresh_prompt_tokens"] = fresh_prompt_tokens(usage);

  std::uint32_t round = 1;
  for (std::size_t i = 0; i < state.segments.size(); ++i) {
    const AssistantSegment& segment = state.segments[i];
    if (!segment.content.empty()) {
      Json event = Json{{"id", mint_assistant_live_id("", state.turn_id, round)},
                        {"type", "message"},
                        {"role", "assistant"},
                        {"content", segment.content},
                        {"createdAt", state.started_at}};
      if (!segment.reasoning.empty()) event["reasoning"] = segment.reasoning;
      if (i == last_spoken) {
        event["metadata"] = Json{{"feedLane", "durable"},
                                 {"streaming", false},
                                 {"pending", false},
                                 {"model", state.model},
                                 {"turnCompletedAt", completed_at},
                                 {"usage", snake_usage}};
      }
      raw_events.push_back(std::move(event));
    }
    for (const Json& tool_event : segment.tool_events) {
      for (Json& item : brain::tool_event_feed_item(tool_event, state.started_at))
        raw_events.push_back(std::move(item));
    }
    if (round < std::numeric_limits<std::uint32_t>::max()) ++round;
  }

  Json token_usage = Json{{"prompt", usage.prompt_tokens},
                          {"completion", usage.completion_tokens},
                          {"total", usage.total_tokens},
                          {"cached", usage.cached_tokens},
                          {"freshPrompt", fresh_prompt_tokens(usage)},
                          {"cost", finite_number(usage.cost)}};
  Json user_message = Json{{"id", user_event_id(state.turn_id)},
                           {"content", state.user_text},
                           {"metadata", user_metadata.empty() ? Json(nullptr) : user_metadata},
                           {"createdAt", state.started_at}};
  if (state.images) user_message["images"] = *state.images;

  Json record = Json::object();
  record["id"] = state.turn_id;
  record["userMessage"] = std::move(user_message);
  record["startedAt"] = state.started_at;
  record["completedAt"] = completed_at;
  record["model"] = state.model;
  record["toolCount"] = state.tool_count;
  record["tokenUsage"] = std::move(token_usage);
  record["rawEvents"] = std::move(raw_events);
  record["modelCallTraces"] = Json(std::exchange(state.model_call_traces, {}));
  return record;
}

void write_turn_status_metadata(std::string_view status, const std::optional<std::string>& error,
                                Json& metadata) {
  if (!metadata.is_object()) metadata = Json::object();
  metadata["status"] = std::string(status);
  if (status == "cancelled") metadata["stopped"] = true;
  if (error) metadata["error"] = *error;
}

}  // namespace quorvex::turn
