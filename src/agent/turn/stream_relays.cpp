#include "agent/turn/stream_relays.h"

#include <cstdint>
#include <utility>

#include "records/description.h"
#include "records/record_json.h"

namespace quorvex::turn {

namespace {

// The proof's own members over the host-turn context.
struct MiseProofDelta {
  std::string kind = "mise_proof";
  std::string triage_mode = "mise";
  std::string mode;
};

const records::RecordDescription<MiseProofDelta>& describe(records::Tag<MiseProofDelta>) {
  using R = MiseProofDelta;
  static const auto description = records::RecordDescription<R>("MiseProofDelta")
                                      .required("kind", &R::kind)
                                      .required("triageMode", &R::triage_mode)
                                      .required("mode", &R::mode);
  return description;
}

struct MiseProofMembers {
  std::string session_id;
  std::string turn_id;
  std::uint32_t wake_index = 0;
  MiseProofDelta delta;
};

const records::RecordDescription<MiseProofMembers>& describe(records::Tag<MiseProofMembers>) {
  using R = MiseProofMembers;
  static const auto description = records::RecordDescription<R>("MiseProofMembers")
                                      .required("sessionId", &R::session_id)
                                      .required("turnId", &R::turn_id)
                                      .required("wakeIndex", &R::wake_index)
                                      .required("delta", &R::delta);
  return description;
}

// Parameters by value: the task's frame owns them, whatever happens to the sink.
runtime::Task<void> emit_proof_record(feed::HostTurnEventEmitter emit, Json record,
                                      std::optional<records::HostTurnLlmOverlay> llm) {
  feed::emit_host_turn_event(emit, feed::kProjectHostFeedAction, std::move(record), llm);
  co_return;
}

Json mise_proof_record(const MiseStreamRelay& relay) {
  Json record = feed::build_host_turn_context("", relay.thread_id, relay.policy, relay.window_label);
  record.update(records::to_json_value(MiseProofMembers{
      relay.session_id, relay.turn_id, 0,
      MiseProofDelta{"mise_proof", "mise", std::string(records::turn_mode_name(relay.policy))}}));
  return record;
}

}  // namespace

void emit_mise_stream_delta(MiseStreamRelay& relay, const llm::StreamDelta& delta) {
  (void)delta;  // neither text nor tool calls are forwarded
  if (relay.proof_sent.exchange(true)) return;
  if (relay.runtime == nullptr || !relay.emit) return;
  Json record = mise_proof_record(relay);
  auto emit = relay.emit;
  auto llm = relay.llm;
  relay.runtime->spawn([emit = std::move(emit), llm = std::move(llm), record = std::move(record)]() {
    return emit_proof_record(emit, record, llm);
  });
}

llm::StreamDeltaSink mise_stream_sink(std::shared_ptr<MiseStreamRelay> relay) {
  return [relay = std::move(relay)](const llm::StreamDelta& delta) { emit_mise_stream_delta(*relay, delta); };
}

}  // namespace quorvex::turn
