// Fuzz target of the stream chunk parser: a streamed chat-completions reply, whatever its bytes and
// however they are cut into chunks, gives the same outcome as when it arrives in one piece; what
// the sink was shown of the content is the markup strip of the whole content, each content delta
// replacing what was shown only when the visible text does not begin with it and leaving the strip of
// the content so far; and the text merge
// appends every fragment except a resend of a long text.
//
// Input: one byte n, then n bytes of chunk sizes (each 1 to 64, used in turn), then the stream.
// The stream's data lines are also taken as text fragments for the merge check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "llm/stream_chunk_parser.h"
#include "llm/tool_transport_strip.h"
#include "support/text_clip.h"
#include "chunk_sizes_input.h"

namespace {

using quorvex::llm::StreamChunkParser;
using quorvex::llm::StreamDelta;
using quorvex::llm::StreamStep;

struct Outcome {
  StreamStep step = StreamStep::more;
  std::string error;
  std::string content;
  std::string reasoning;
  std::vector<std::string> arguments;
  std::string shown;

  bool operator==(const Outcome&) const = default;
};

Outcome run(std::string_view stream, const std::vector<std::size_t>& sizes) {
  Outcome outcome;
  quorvex::llm::StreamParserLimits limits;
  limits.max_tool_slots = 64;
  limits.max_reply_bytes = 4096;
  const StreamChunkParser* reading = nullptr;
  StreamChunkParser parser(
      "m", "OpenRouter",
      [&](const StreamDelta& delta) {
        if (const auto* content = std::get_if<quorvex::llm::ContentDelta>(&delta)) {
          // A delta appends to what was shown when the visible text begins with it, and replaces
          // it otherwise.
          const std::string visible = content->replace ? content->text : outcome.shown + content->text;
          if (content->replace == visible.starts_with(outcome.shown)) std::abort();
          if (visible != quorvex::llm::strip_tool_transport_markup(reading->content())) std::abort();
          outcome.shown = visible;
        }
      },
      limits);
  reading = &parser;
  std::size_t at = 0;
  for (std::size_t piece = 0; at < stream.size() && outcome.step == StreamStep::more; ++piece) {
    const std::size_t length = sizes.empty() ? stream.size() : std::min(sizes[piece % sizes.size()], stream.size() - at);
    outcome.step = parser.feed(stream.substr(at, length));
    at += length;
  }
  outcome.error = parser.error();
  outcome.content = parser.content();
  outcome.reasoning = parser.reasoning();
  for (const auto& slot : parser.tool_slots()) outcome.arguments.push_back(slot ? slot->function.arguments : "");
  return outcome;
}

// The merge rule: the fragment is appended whole, or it began with all of a text of at least
// kCumulativeResendMinChars characters and only its rest is appended.
void check_merge(std::string_view stream) {
  std::string merged;
  std::size_t from = 0;
  while (from < stream.size()) {
    std::size_t end = stream.find('\n', from);
    if (end == std::string_view::npos) end = stream.size();
    const std::string_view fragment = stream.substr(from, end - from);
    from = end + 1;
    const std::string before = merged;
    const std::string added = quorvex::llm::merge_stream_text(merged, fragment);
    if (merged != before + added) std::abort();
    if (added == fragment) continue;
    if (quorvex::character_count(before) < quorvex::llm::kCumulativeResendMinChars) std::abort();
    if (std::string(fragment) != before + added) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = quorvex::fuzz::read_chunk_sizes_input(data, size);
  if (!input) return 0;
  const std::vector<std::size_t>& sizes = input->sizes;
  const std::string_view stream = input->text;

  const Outcome whole = run(stream, {});
  const Outcome cut = run(stream, sizes);
  if (!(whole == cut)) std::abort();
  if (whole.step != StreamStep::failed && whole.shown != quorvex::llm::strip_tool_transport_markup(whole.content)) {
    std::abort();
  }
  check_merge(stream);
  return 0;
}
