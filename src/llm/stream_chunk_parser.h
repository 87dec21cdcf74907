#pragma once
// Turns the byte chunks of a streamed chat-completions reply (server-sent
// events, the data of each one JSON chunk, closed by "data: [DONE]") into the
// deltas a caller's sink sees and the completion returned at the end. The
// events are read as the format has them (http/sse_parser.h): an event's data
// lines are joined by a line feed.
//
// Synchronous and network-free: feed it bytes, it calls the sink inline.
//
//   StreamChunkParser parser("model-id", "OpenRouter", sink);
//   auto step = parser.feed(bytes);         // more / done / failed
//   StreamedCompletion result = parser.completion(request_body);

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/sse_parser.h"
#include "llm/chunk_span_reader.h"
#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "llm/provider_reply_limits.h"
#include "llm/stream_delta.h"
#include "llm/transport_strip_stream.h"
#include "support/json.h"

namespace quorvex::llm {

// Bounds on what one stream may make the parser hold.
struct StreamParserLimits {
  std::size_t max_tool_slots = 1024;           // tool-call indexes 0 .. max-1
  std::size_t max_line_bytes = 16u << 20;      // one event with its unfinished line (one that never ends)
  std::size_t max_reply_bytes = kMaxStreamedReplyBytes;  // the text gathered (content, reasoning, ...)
};

// A fragment that begins with the whole text so far is taken for a resend of that text (a provider
// that sends the text again, or grows it as snapshots) only once the text has this many
// characters. A streamed delta is a token or a few; a delta that repeats all of a reply of 64
// characters or more at its start is no coincidence, while a shorter reply really can repeat
// itself ("1" then "1", "ha" then "ha").
inline constexpr std::size_t kCumulativeResendMinChars = 64;

// One tool call being gathered from the stream, at its index.
using StreamToolSlot = std::optional<ProviderToolCall>;

// What the sink has been shown of the visible reply (its length), plus what
// makes the next visible text cheap to find: a scan that proves the markup
// strip has nothing to do so far (then the visible text is the content itself
// and only grows), and once it may have, the strip kept up to date piece by
// piece, which tells how much of the visible text each piece left as it was.
// The content handed in must only ever grow at its end.
struct VisibleContentState {
  std::size_t shown_length = 0;
  // Fast path: bytes of the content scanned so far and what the scan knows.
  std::size_t scanned = 0;
  bool may_hold_markup = false;
  std::string scan_window;       // the last raw bytes, lower-cased (tool-call markers)
  std::string scan_significant;  // the last ASCII non-blank bytes, lower-cased ("dsml", "<|")
  // Once the scan flags markup: the strip of the content, and how much of the content it has.
  TransportStripStream strip;
  std::size_t stripped = 0;
};

// Appends the part of `fragment` that is new to `merged` and returns it. Every fragment is new and
// appended as it is, repeats of earlier text included, except a cumulative resend: once `merged`
// has kCumulativeResendMinChars characters, a fragment that begins with the whole of it adds only
// what follows (nothing when it equals it).
std::string merge_stream_text(std::string& merged, std::string_view fragment);
// The same rule for tool-call arguments.
std::string merge_tool_arguments(std::string& merged, std::string_view fragment);
// The arguments text an entry's "arguments" value stands for, if any.
std::optional<std::string> tool_arguments_text(const Json* value);
// The reasoning text of a delta object, if any.
std::optional<std::string> delta_reasoning_text(const Json& delta);
// What the sink should be shown after the content grew; renews the state. The new visible text is
// appended when it begins with all that was shown, and replaces it whole otherwise.
std::optional<ContentDelta> visible_content_delta(const std::string& content, VisibleContentState& state);
// Folds incoming reasoning_details entries into the merged list; returns about how many bytes the
// list grew by (an added entry counts its JSON text, a merged one the text it gained).
std::size_t merge_reasoning_details(std::vector<Json>& merged, const Json& incoming);
// The progress test: the delta carries content, a refusal, tool calls or reasoning.
bool delta_has_payload(const Json& delta);
// Whether what arrived is worth returning when the stream breaks off.
bool is_stream_usable(std::string_view content, const std::vector<StreamToolSlot>& slots,
                      std::string_view finish_reason);
// The calls to run from the gathered slots: empty slots skipped, names
// trimmed, calls with neither name nor arguments dropped, blank ids replaced
// by "call_synth_<slot index>".
std::vector<ProviderToolCall> finish_streamed_tool_calls(const std::vector<StreamToolSlot>& slots);

enum class StreamStep { more, done, failed };

class StreamChunkParser {
 public:
  // `provider_label` names the endpoint in a stream error text; a null sink
  // drops every delta.
  StreamChunkParser(std::string requested_model, std::string provider_label, StreamDeltaSink sink,
                    StreamParserLimits limits = {});

  // Takes in a chunk and handles every event it completes. After `done` or
  // `failed` nothing more is read; error() holds the failure text. When
  // `stopped` is given and turns true after an event (the sink may have
  // cancelled the call), the handling ends there and the rest is dropped
  // unread: the caller ends the stream.
  StreamStep feed(std::string_view chunk, const std::function<bool()>& stopped = {});

  bool progress() const { return progress_; }
  bool done() const { return done_; }
  bool usable() const { return is_stream_usable(content_, slots_, finish_reason_); }
  const std::string& error() const { return error_; }

  // The reply's content; a refusal (delta "refusal") is the reply's content too.
  const std::string& content() const { return content_; }
  const std::string& reasoning() const { return reasoning_; }
  const std::string& finish_reason() const { return finish_reason_; }
  const std::vector<StreamToolSlot>& tool_slots() const { return slots_; }
  std::uint64_t tool_delta_count() const { return tool_delta_count_; }
  const LlmUsage& usage() const { return usage_; }

  // "vantor.stream_truncated:content_chars=<n>;tool_deltas=<m>;finish=<f>".
  std::string truncation_text() const;

  // The assembled completion; `request_body` is kept as sent.
  StreamedCompletion completion(Json request_body) const;

 private:
  StreamStep handle_data(std::string_view data);  // one event's data
  StreamStep handle_payload(Json value);          // the data read as JSON
  StreamStep handle_chunk(const ChunkSpans& chunk);                 // a payload read as spans
  void handle_delta(const Json& delta);
  void handle_delta(const ChunkSpans& chunk);
  bool take_reasoning(std::string_view fragment);
  void take_content(std::string_view fragment);
  bool handle_tool_call(const Json& entry);
  // One tool-call entry; `signature` is its thought signature, if any.
  bool take_tool_call(const ChunkToolCallSpans& entry, std::string_view signature);
  // Counts bytes the gathered text grew by; false (and failed) past the reply limit.
  bool grow(std::size_t added);
  void emit(const StreamDelta& delta);
  StreamStep fail(std::string text);

  std::string requested_model_;
  std::string provider_label_;
  StreamDeltaSink sink_;
  StreamParserLimits limits_;

  http::SseParser events_;
  ChunkSpanReader span_reader_;
  std::string content_;
  std::string reasoning_;
  std::vector<Json> reasoning_details_;
  std::vector<StreamToolSlot> slots_;
  LlmUsage usage_;
  std::string model_;
  std::string finish_reason_;
  std::uint64_t tool_delta_count_ = 0;
  std::size_t gathered_bytes_ = 0;  // content, reasoning, arguments and details, as held
  VisibleContentState visible_;
  bool done_ = false;
  bool failed_ = false;
  bool progress_ = false;
  std::string error_;
};

}  // namespace quorvex::llm
