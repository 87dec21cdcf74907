#include "agent/feed/host_turn_feed_records.h"

#include <utility>

#include "records/record_json.h"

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

const records::RecordDescription<MintedRequestEvent>& describe(records::Tag<MintedRequestEvent>) {
  using R = MintedRequestEvent;
  static const auto description = records::RecordDescription<R>("MintedRequestEvent")
                                      .required("kind", &R::kind)
                                      .required("model", &R::model)
                                      .optional("providerWait", &R::provider_wait)
                                      .omit_when_absent()
                                      .optional("triage", &R::triage)
                                      .omit_when_absent()
                                      .optional("triageMode", &R::triage_mode)
                                      .omit_when_absent();
  return description;
}

Json build_minted_request_event(const MintedRequestEvent& event) { return records::to_json_value(event); }

void emit_abandon_running_paints(const HostTurnEventEmitter& emit, const HostTurnFeedIdentity& identity,
                                 const std::vector<std::string>& face_ids,
                                 const std::optional<records::HostTurnLlmOverlay>& llm) {
  if (face_ids.empty()) return;
  Json delta = Json{{"kind", std::string(kAbandonRunningPaintsKind)}, {"ids", face_ids}};
  emit_host_turn_event(emit, kProjectHostFeedAction, build_host_turn_feed_record(identity, std::move(delta)),
                       llm);
}

}  // namespace quorvex::feed
