#include "orchestrator/run/feed/wake_stream_relay.h"

#include <utility>

#include "orchestrator/driver/coding_turn_readers.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {

std::string WakeStreamShared::reasoning_copy() {
  std::lock_guard lock(reasoning_lock);
  return reasoning;
}

void WakeStreamShared::clear_reasoning() {
  std::lock_guard lock(reasoning_lock);
  reasoning.clear();
}

StreamSnapshotState fresh_snapshot_state(SteadyInstant round_start) {
  StreamSnapshotState state;
  const auto back = std::chrono::seconds(1);
  state.last_emitted = round_start.time_since_epoch() >= back ? round_start - back : round_start;
  return state;
}

std::optional<Json> feed_fragment_item(StreamSnapshotState& state, std::string_view assistant_id,
                                       std::string_view model, std::string_view content, std::string_view reasoning,
                                       bool forced, SteadyInstant now) {
  const StreamFragment content_part = fragment_since(content, state.content_sent);
  const StreamFragment reasoning_part = fragment_since(reasoning, state.reasoning_sent);
  if (!forced) {
    if (content_part.text.empty() && !content_part.restarted && reasoning_part.text.empty() &&
        !reasoning_part.restarted)
      return std::nullopt;
    if (now - state.last_emitted < kSnapshotInterval) return std::nullopt;
  }
  state.last_emitted = now;
  state.content_sent = content.size();
  state.reasoning_sent = reasoning.size();
  return assistant_snapshot_item(assistant_id, model, content_part.text, content_part.restarted, reasoning_part.text,
                                 reasoning_part.restarted);
}

std::size_t utf8_char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text)
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  return count;
}

WakeStreamRelay::WakeStreamRelay(WakeFeed feed, std::string assistant_id, std::string model, WakeStreamShared& shared)
    : feed_(std::move(feed)), assistant_id_(std::move(assistant_id)), model_(std::move(model)), shared_(shared) {}

void WakeStreamRelay::start_round(runtime::CancellationToken attempt_token, SteadyInstant round_start) {
  attempt_token_ = std::move(attempt_token);
  shared_.clear_reasoning();
  shared_.bailout.store(false);
  content_.clear();
  reasoning_.clear();
  reasoning_chars_ = 0;
  announced_.clear();
  state_ = fresh_snapshot_state(round_start);
}

void WakeStreamRelay::snapshot(std::string_view content, std::string_view reasoning, bool forced, SteadyInstant now) {
  if (std::optional<Json> item = feed_fragment_item(state_, assistant_id_, model_, content, reasoning, forced, now))
    feed_.send(*item);
}

void WakeStreamRelay::relay(const WakeStreamEvent& event) { relay(event, std::chrono::steady_clock::now()); }

void WakeStreamRelay::relay(const WakeStreamEvent& event, SteadyInstant now) {
  if (std::holds_alternative<AttemptStart>(event)) {
    content_.clear();
    reasoning_.clear();
    reasoning_chars_ = 0;
    announced_.clear();
    shared_.clear_reasoning();
    snapshot(content_, reasoning_, true, now);
  } else if (const auto* content = std::get_if<llm::ContentDelta>(&event)) {
    if (content->replace)
      content_ = content->text;
    else
      content_ += content->text;
    if (!content_.empty()) snapshot(content_, reasoning_, false, now);
  } else if (const auto* reasoning = std::get_if<llm::ReasoningDelta>(&event)) {
    reasoning_ += reasoning->text;
    {
      std::lock_guard lock(shared_.reasoning_lock);
      shared_.reasoning += reasoning->text;
    }
    reasoning_chars_ += utf8_char_count(reasoning->text);
    if (!shared_.bailout.load() && reasoning_chars_ >= kBailoutReasoningChars &&
        shared_.bailouts.load() < kMaxWakeBailouts) {
      shared_.bailout.store(true);
      attempt_token_.cancel();
    }
    snapshot(content_, reasoning_, false, now);
  } else if (const auto* call = std::get_if<llm::ToolCallDelta>(&event)) {
    snapshot(content_, reasoning_, true, now);
    if (is_blank(call->name)) return;
    const std::string key = is_blank(call->id) ? "pending:" + call->name : call->id;
    if (!announced_.insert(key).second) return;
    feed_.send(tool_start_item(assistant_id_, model_, key, call->name, Json::object()));
  }
}

void WakeStreamRelay::final_snapshot(std::string_view content, std::string_view reasoning) {
  snapshot(content, reasoning, true, std::chrono::steady_clock::now());
}

llm::StreamDeltaSink WakeStreamRelay::sink() {
  return [this](const llm::StreamDelta& delta) {
    std::visit([this](const auto& part) { relay(WakeStreamEvent(part)); }, delta);
  };
}

}  // namespace quorvex::orchestrator::run
