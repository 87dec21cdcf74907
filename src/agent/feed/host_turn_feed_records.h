#pragma once
// The feed records a host turn builds outside its stream feed head: the envelope that names the turn
// (its context, session, turn and wake index), the assistant text of a side call, the announcement of
// a provider request and the withdrawal of faces that will never finish; and the writing of a feed
// record where it leaves for the window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/feed/feed_record.h"
#include "agent/feed/host_turn_context.h"
#include "records/description.h"
#include "records/host_turn_records.h"
#include "support/json.h"

namespace quorvex::feed {

inline constexpr std::string_view kAbandonRunningPaintsKind = "abandon_running_paints";

// Who a feed record belongs to.
struct HostTurnFeedIdentity {
  std::string job_id;  // empty for a window-started turn
  std::string chat_id;
  records::TurnPolicy policy;
  std::optional<std::string> window_label;
  std::string session_id;
  std::string turn_id;
  std::uint32_t wake_index = 0;
};

// The envelope of the identity's records: its host-turn context head (host_turn_context_head) with
// sessionId, turnId and wakeIndex.
FeedEnvelope feed_envelope(const HostTurnFeedIdentity& identity);

// The record as the window gets it: the envelope's members and "delta" (a pass-through delta is its
// text read back; a text that is no JSON writes an empty object).
Json write_feed_record(const FeedRecord& record);

// The identity's envelope written, with the delta.
Json build_host_turn_feed_record(const HostTurnFeedIdentity& identity, Json delta);

// A feed record (with an empty job id, whatever the identity holds) whose delta is the whole
// assistant text, written {kind "assistant", content: text}.
FeedRecord build_feed_delta(const HostTurnFeedIdentity& identity, std::string_view text);

// The announcement of a provider request: kind "minted_request", the model, and the marks of who asks.
struct MintedRequestEvent {
  std::string kind = "minted_request";
  std::string model;
  std::optional<bool> provider_wait;     // the request waits for a provider slot ("providerWait")
  std::optional<bool> triage;            // the quality gate's request
  std::optional<std::string> triage_mode;
};
const records::RecordDescription<MintedRequestEvent>& describe(records::Tag<MintedRequestEvent>);

// The event written: {kind, model} and each mark that is set.
Json build_minted_request_event(const MintedRequestEvent& event);

// Nothing for an empty list; otherwise one feed record {kind "abandon_running_paints", ids} through
// emit_host_turn_event with the settings.
void emit_abandon_running_paints(const HostTurnEventEmitter& emit, const HostTurnFeedIdentity& identity,
                                 const std::vector<std::string>& face_ids,
                                 const std::optional<records::HostTurnLlmOverlay>& llm);

}  // namespace quorvex::feed
