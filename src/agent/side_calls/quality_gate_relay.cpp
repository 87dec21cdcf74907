#include "agent/side_calls/quality_gate_relay.h"

#include <utility>

#include "agent/turn/side/quality_gate_texts.h"

namespace quorvex::gates {

void relay_quality_gate_transition(QualityGateRelay& relay, const llm::StreamDelta& delta) {
  const auto* content = std::get_if<llm::ContentDelta>(&delta);
  if (content == nullptr) return;
  std::string transition;
  {
    auto reply = relay.reply_so_far.lock();
    if (!reply.ok()) return;
    if (content->replace) {
      **reply = content->text;
    } else {
      (*reply)->append(content->text);
    }
    transition = turn::read_gate_transition(**reply);
  }
  if (transition.empty()) return;
  {
    auto last = relay.last_relayed.lock();
    if (!last.ok() || **last == transition) return;
    **last = transition;
  }
  turn::push_stream_feed_delta(relay.feed, feed::build_feed_delta(relay.identity, transition));
}

llm::StreamDeltaSink quality_gate_relay_sink(std::shared_ptr<QualityGateRelay> relay) {
  return [relay = std::move(relay)](const llm::StreamDelta& delta) { relay_quality_gate_transition(*relay, delta); };
}

std::string relayed_transition(QualityGateRelay& relay) {
  auto last = relay.last_relayed.lock();
  return last.ok() ? **last : std::string();
}

}  // namespace quorvex::gates
