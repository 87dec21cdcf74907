#pragma once
// What a running host turn keeps for the records it leaves behind: one trace per model call, and at its
// end the stored turn the conversation feed and the stored-turn readers read. The turn loop owns one
// state per turn and fills it as the turn goes; the snapshot code only reads it (finish_turn_snapshot
// may adopt a turn id and moves the trace list out).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "llm/llm_usage.h"
#include "records/request_trace_keys.h"
#include "records/turn_policy.h"
#include "support/json.h"

namespace quorvex::turn {

// One model round of a turn.
struct AssistantSegment {
  std::string content;            // may be empty
  std::string reasoning;          // may be empty
  std::vector<Json> tool_events;  // as the brain store keeps them, in order
  bool cut_short = false;         // the content is what streamed of a reply before a failure cut it short
  // The wake whose reply the round answers (from 1; 0 when not known): its tool events carry it, so that a
  // reloaded chat shows each wake's tools apart as the live one did.
  std::uint32_t wake_index = 0;
};

struct TurnSnapshotState {
  std::string turn_id;
  std::string thread_id;
  std::string user_text;   // the user's message as the conversation shows it
  std::string started_at;  // RFC 3339
  std::string model;
  std::vector<AssistantSegment> segments;
  std::vector<Json> model_call_traces;        // main and side calls, in the order they were made
  // The message texts the turn's own requests sent, which their traces name by part id (request_body.h).
  SentMessageTexts sent_message_texts;
  std::optional<std::string> workspace_root;  // selects the brain store
  std::optional<std::string> model_content;   // what the model got instead of the user text
  std::optional<Json> images;                 // of the user message, unchanged
  // The entry of the chat's kept queue the user message came from: the write that first stores the
  // message takes it off the queue.
  std::optional<std::string> queued_send_key;
  llm::LlmUsage usage;                        // summed with add_llm_usage
  std::uint32_t tool_count = 0;
  std::uint32_t first_round = 0;
  records::TurnOrigin origin = records::TurnOrigin::kWindow;  // who started the turn
  // Faces painted in the window whose tool events have not settled yet; each id once.
  std::vector<std::string> running_paint_ids;
};

}  // namespace quorvex::turn
