#pragma once
// The delta sink of one quality gate run: while the gate's reply streams, each new `transition`
// sentence found in the reply's content goes to the gate's stream feed as assistant text, so the
// user reads the check the model is making before its verdict is in. Only content deltas count;
// reasoning and tool-call pieces are dropped, whatever they hold.
//
// The last sentence relayed is what the user was shown of the reply: the gate takes it as the
// transition when the reply brings none, and commits it when the call fails or runs out of time.

#include <memory>
#include <string>

#include "agent/feed/host_turn_feed_records.h"
#include "llm/stream_delta.h"
#include "support/named_mutex.h"
#include "agent/turn/stream/stream_feed.h"

namespace quorvex::gates {

struct QualityGateRelay {
  NamedMutex<std::string> reply_so_far{"quality gate reply so far"};
  NamedMutex<std::string> last_relayed{"quality gate relayed transition"};
  turn::StreamFeedHandle feed;          // the gate's own stream feed
  feed::HostTurnFeedIdentity identity;  // the turn and window of every record (job id left empty)
};

// For a content delta: the text replaces (replace flag) or extends the reply so far; the reply's
// transition (turn::read_gate_transition), when not empty and not the one relayed last, becomes
// the last relayed and goes into the feed as {kind "assistant", content}. A poisoned lock drops
// the delta.
void relay_quality_gate_transition(QualityGateRelay& relay, const llm::StreamDelta& delta);

// A sink holding the relay.
llm::StreamDeltaSink quality_gate_relay_sink(std::shared_ptr<QualityGateRelay> relay);

// The transition relayed last ("" when none was, or the lock is poisoned).
std::string relayed_transition(QualityGateRelay& relay);

}  // namespace quorvex::gates
