#pragma once
// Delta sinks that relay a streamed call to the window. The mise-en-place side call's sink turns
// the first delta of its stream into one proof record on the host-turn feed and drops the rest:
// the window learns that the side call's model has begun to answer, nothing more.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "agent/feed/host_turn_context.h"
#include "llm/stream_delta.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "runtime/runtime.h"

namespace quorvex::turn {

struct MiseStreamRelay {
  std::string session_id;
  std::string turn_id;
  std::string thread_id;
  records::TurnPolicy policy;  // the turn's
  std::optional<std::string> window_label;
  std::optional<records::HostTurnLlmOverlay> llm;
  feed::HostTurnEventEmitter emit;
  runtime::Runtime* runtime = nullptr;  // where the proof record is emitted from; must outlive the sink
  std::atomic<bool> proof_sent{false};  // never reset: one proof per side call
};

// The sink body: the first call starts a task that emits the proof record (the host-turn context
// with an empty job id, plus sessionId, turnId, wakeIndex 0 and delta {kind "mise_proof", triageMode
// "mise", mode}) as "project_host_feed";
// every delta is dropped. Never blocks the stream.
void emit_mise_stream_delta(MiseStreamRelay& relay, const llm::StreamDelta& delta);

// A sink holding the relay.
llm::StreamDeltaSink mise_stream_sink(std::shared_ptr<MiseStreamRelay> relay);

}  // namespace quorvex::turn
