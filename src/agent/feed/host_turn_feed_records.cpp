#include "agent/feed/host_turn_feed_records.h"

#include <utility>
#include <variant>

#include "records/record_json.h"

namespace quorvex::feed {

namespace {

Json delta_value(const PassThroughDelta& delta) {
  Result<Json> parsed = parse_json(delta.text);
  return parsed.ok() ? std::move(*parsed) : Json::object();
}

template <class Delta>
Json delta_value(const Delta& delta) {
  return records::to_json_value(delta);
}

Json with_delta(const FeedEnvelope& envelope, Json delta) {
  Json record = records::to_json_value(envelope);
  record["delta"] = std::move(delta);
  return record;
}

}  // namespace

FeedEnvelope feed_envelope(const HostTurnFeedIdentity& identity) {
  HostTurnContextHead head =
      host_turn_context_head(identity.job_id, identity.chat_id, identity.policy, identity.window_label);
  FeedEnvelope envelope;
  envelope.job_id = std::move(head.job_id);
  envelope.thread_id = std::move(head.thread_id);
  envelope.chat_id = std::move(head.chat_id);
  envelope.session_id = identity.session_id;
  envelope.turn_id = identity.turn_id;
  envelope.wake_index = identity.wake_index;
  envelope.mode = std::move(head.mode);
  envelope.roduzazed_driven = head.roduzazed_driven;
  envelope.roduzazed_slot = std::move(head.roduzazed_slot);
  envelope.window_label = std::move(head.window_label);
  return envelope;
}

Json write_feed_record(const FeedRecord& record) {
  return with_delta(record.envelope, std::visit([](const auto& delta) { return delta_value(delta); }, record.delta));
}

Json build_host_turn_feed_record(const HostTurnFeedIdentity& identity, Json delta) {
  return with_delta(feed_envelope(identity), std::move(delta));
}

FeedRecord build_feed_delta(const HostTurnFeedIdentity& identity, std::string_view text) {
  FeedEnvelope envelope = feed_envelope(identity);
  envelope.job_id.clear();
  return FeedRecord{std::move(envelope), TextDelta{"assistant", std::string(text), false}};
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
  const FeedRecord abandon{feed_envelope(identity),
                           AbandonRunningPaintsDelta{std::string(kAbandonRunningPaintsKind), face_ids}};
  emit_host_turn_event(emit, kProjectHostFeedAction, write_feed_record(abandon), llm);
}

}  // namespace quorvex::feed
