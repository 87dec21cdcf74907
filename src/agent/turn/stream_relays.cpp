#include "agent/turn/stream_relays.h"

#include <utility>

namespace quorvex::turn {

namespace {

// Parameters by value: the task's frame owns them, whatever happens to the sink.
runtime::Task<void> emit_proof_record(feed::HostTurnEventEmitter emit, Json record,
                                      std::optional<records::HostTurnLlmOverlay> llm) {
  feed::emit_host_turn_event(emit, feed::kProjectHostFeedAction, std::move(record), llm);
  co_return;
}

}  // namespace

Json mise_proof_record(const MiseStreamRelay& relay) {
  Json record = feed::build_host_turn_context("", relay.thread_id, relay.policy, relay.window_label);
  record["sessionId"] = relay.session_id;
  record["turnId"] = relay.turn_id;
  record["wakeIndex"] = 0;
  record["delta"] = Json{{"kind", "mise_proof"}, {"triageMode", "mise"}, {"mode", records::turn_mode_name(relay.policy)}};
  return record;
}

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
