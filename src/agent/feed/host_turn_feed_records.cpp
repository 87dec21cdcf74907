#include "agent/feed/host_turn_feed_records.h"

#include <utility>

namespace quorvex::feed {

Json build_host_turn_feed_record(const HostTurnFeedIdentity& identity, Json delta) {
  Json record = build_host_turn_context(identity.job_id, identity.chat_id, identity.policy, identity.window_label);
  record["sessionId"] = identity.session_id;
  record["turnId"] = identity.turn_id;
  record["wakeIndex"] = identity.wake_index;
  record["delta"] = std::move(delta);
  return record;
}

Json build_feed_delta(const HostTurnFeedIdentity& identity, std::string_view text) {
  HostTurnFeedIdentity without_job = identity;
  without_job.job_id.clear();
  return build_host_turn_feed_record(without_job,
                                     Json{{"kind", "assistant"}, {"content", std::string(text)}});
}

Json build_minted_request_event(std::string_view model, Json base) {
  if (!base.is_object()) base = Json::object();
  base["kind"] = "minted_request";
  base["model"] = std::string(model);
  return base;
}

void emit_abandon_running_paints(const HostTurnEventEmitter& emit, const HostTurnFeedIdentity& identity,
                                 const std::vector<std::string>& face_ids,
                                 const std::optional<records::HostTurnLlmOverlay>& llm) {
  if (face_ids.empty()) return;
  Json delta = Json{{"kind", std::string(kAbandonRunningPaintsKind)}, {"ids", face_ids}};
  emit_host_turn_event(emit, kProjectHostFeedAction, build_host_turn_feed_record(identity, std::move(delta)),
                       llm);
}

}  // namespace quorvex::feed
