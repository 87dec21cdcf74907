#pragma once
// A generated stand-in for a recorded chat-completions stream: the bytes a
// provider sends for a long agent reply with many small deltas. Reasoning
// runs, content runs (ASCII with some multi-byte characters) and tool calls
// whose arguments arrive in many small pieces alternate; keep-alive comments
// are sprinkled in; the stream ends with a finish chunk, a usage chunk and
// "data: [DONE]". Deterministic for a given seed.
//
// The first content run opens with ordinary prose that the tool-transport
// strip must watch from then on (kMarkupTriggerProse): a "<" before a
// non-ASCII letter that no ">" ever closes, a "<|" token and the word "dsml".
// None of it is markup, so the whole reply stays visible.
//
// Two more shapes put tool-transport markup in the content itself:
// - markup: content runs carry "<think>" sections and "<tool_call>" blocks
//   (JSON ones and arg_key/arg_value ones), cut into pieces like all content;
//   the strip removes the blocks and keeps the rest.
// - stray_closer: after the trigger prose, one stray "</tool_call>" and then
//   prose with ">" in it ("a -> b", "x > y"): the visible text ends at the
//   stray closer and every later '>' is one the strip must see past.
// - dsml_prose: a chat about DSML tool calls: the markup shape's "<think>"
//   sections and tool-call blocks, and fragments of both (a "<think>" left
//   open, a tool call cut off before its closer, which the next block's closer
//   ends), in prose that names the markup ("dsml", "DSML", "the dsml tags")
//   and its keywords ("invoke", "parameter", "function_calls", "tool_calls",
//   "<dsml invoke>", a "<DSML tool_calls>" opening that never closes, closings
//   without an opening, the fullwidth bar) about once in eight words. Soon a
//   DSML keyword follows a '<' within its window and the visible text stops
//   there; every later tag that holds "dsml" and a keyword is one the strip
//   must see past.
// - dsml_pairs: the dsml_prose chat, whose prose also quotes whole DSML
//   pairs about once in forty words (an invoke with its name and closing tag,
//   a "tool_calls" wrapper around one, a "function_calls" wrapper): markup the
//   strip removes, each pair after the first cut a tag that may close a pair.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvex::bench {

enum class StreamShape { plain, markup, stray_closer, dsml_prose, dsml_pairs };

// "plain", "markup", "stray", "dsml" or "pairs" (anything else is plain).
inline StreamShape stream_shape_named(std::string_view name) {
  if (name == "markup") return StreamShape::markup;
  if (name == "pairs" || name == "dsml_pairs") return StreamShape::dsml_pairs;
  if (name == "dsml" || name == "dsml_prose") return StreamShape::dsml_prose;
  if (name == "stray" || name == "stray_closer") return StreamShape::stray_closer;
  return StreamShape::plain;
}

inline const char* stream_shape_name(StreamShape shape) {
  switch (shape) {
    case StreamShape::markup: return "markup";
    case StreamShape::stray_closer: return "stray";
    case StreamShape::dsml_prose: return "dsml";
    case StreamShape::dsml_pairs: return "pairs";
    case StreamShape::plain: break;
  }
  return "plain";
}

struct RecordedStream {
  std::string bytes;              // the whole SSE body
  std::vector<std::size_t> event_ends;  // byte offset after each event (where a provider flushes)
  std::size_t deltas = 0;         // chunks that carry a delta with payload
  std::size_t content_bytes = 0;  // bytes of content the deltas add up to
  std::size_t reasoning_bytes = 0;
  std::size_t tool_calls = 0;     // distinct tool calls
  std::size_t tool_deltas = 0;    // tool-call entries
};

class StreamRandom {
 public:
  explicit StreamRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t between(std::size_t low, std::size_t high) { return low + next() % (high - low + 1); }

 private:
  std::uint64_t state_;
};

// Prose that looks like the start of tool-transport markup without being any.
inline constexpr std::string_view kMarkupTriggerProse =
    "Both the dsml notes and the <|im_start|> token say so: if a \u2039 \u00e9 then if a < \u00e9 then ";

namespace detail {

inline const std::vector<std::string_view>& stream_words() {
  static const std::vector<std::string_view> words = {
      "the",  "file",   "reads",    "config", "value", "and",    "then",  "returns", "a",      "new",
      "map",  "of",     "entries",  "café",   "naïve", "→",      "step",  "日本語",  "build",  "test",
      "fn",   "main()", "{",        "}",      "x = 1;", "// ok", "if",    "else",    "return", "—",
      "list", "item",   "ä",        "😀",     "path",  "/src/a.cpp", "line", "42",   "error",  "fixed"};
  return words;
}

// Cuts text into pieces of 1..max_bytes bytes without splitting a UTF-8 character.
inline std::vector<std::string> utf8_pieces(const std::string& text, StreamRandom& random, std::size_t max_bytes) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.size(), start + random.between(1, max_bytes));
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

// Words that hold a '>' without closing any tag they could belong to.
inline const std::vector<std::string_view>& arrow_words() {
  static const std::vector<std::string_view> words = {"a -> b", "x > y", "=>", "p->next", ">>", "-->"};
  return words;
}

// Words of a chat about DSML tool calls that name the markup and its keywords, and the tags, arrows and
// bars it quotes: "<dsml" with a keyword (an invoke without a name, a parameter, a wrapper opening that
// never closes, closings without an opening) and the fullwidth bar, without writing a DSML pair.
inline const std::vector<std::string_view>& dsml_words() {
  static const std::vector<std::string_view> words = {
      "dsml", "DSML", "the dsml tags", "DSML-style", "(dsml)", "dsml_parser", "Dsml", "`<think>`", "`</think>`",
      "a -> b", "=>", "invoke", "parameter", "function_calls", "tool_calls", "the tool_calls wrapper",
      "`<dsml invoke>`", "`</dsml invoke>`", "`<dsml parameter>`", "`<DSML tool_calls>`", "`</dsml function_calls>`",
      "\uFF5C", "the \uFF5C" "DSML\uFF5C prefix", "`<\uFF5C" "DSML\uFF5Cinvoke>`"};
  return words;
}

// Whole DSML pairs quoted in prose: an invoke with its name, a wrapper around one, a lone wrapper.
inline const std::vector<std::string_view>& dsml_pair_words() {
  static const std::vector<std::string_view> words = {
      "`<dsml invoke name=\"read_file\">src/a.cpp</dsml invoke>`",
      "`<\uFF5C" "DSML\uFF5Cinvoke name=\"grep\"><\uFF5C" "DSML\uFF5Cparameter name=\"q\">x</\uFF5C" "DSML\uFF5Cparameter></\uFF5C"
      "DSML\uFF5Cinvoke>`",
      "`<dsml tool_calls><dsml invoke name=\"ls\"></dsml invoke></dsml tool_calls>`",
      "`<DSML function_calls>a call</DSML function_calls>`"};
  return words;
}

// What a prose run mixes in beside the plain words.
enum class ProseMix { plain, arrows, dsml, dsml_pairs };

// `words` words of prose; with arrows, about one word in six holds a '>'; with dsml, about one word
// in eight names the markup.
inline std::string prose(StreamRandom& random, std::size_t words, ProseMix mix = ProseMix::plain) {
  const auto& vocabulary = stream_words();
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (i != 0) out += random.between(0, 11) == 0 ? "\n" : " ";
    if (mix == ProseMix::arrows && random.between(0, 5) == 0) {
      out += arrow_words()[random.next() % arrow_words().size()];
    } else if (mix == ProseMix::dsml_pairs && random.between(0, 39) == 0) {
      out += dsml_pair_words()[random.next() % dsml_pair_words().size()];
    } else if ((mix == ProseMix::dsml || mix == ProseMix::dsml_pairs) && random.between(0, 7) == 0) {
      out += dsml_words()[random.next() % dsml_words().size()];
    } else {
      out += vocabulary[random.next() % vocabulary.size()];
    }
  }
  return out;
}

// A content run of the markup shape: prose, sometimes with a "<think>" section or a tool-call block
// written into the text.
inline std::string markup_content(StreamRandom& random, ProseMix mix = ProseMix::plain) {
  const std::size_t words = random.between(10, 60);
  switch (random.between(0, 5)) {
    case 0:
      return "<think>" + prose(random, random.between(5, 30), mix) + "</think>\n" + prose(random, words, mix);
    case 1:
      return prose(random, words / 2, mix) + "\n<tool_call>{\"name\": \"read_file\", \"arguments\": {\"path\": \"src/module_" +
             std::to_string(random.between(0, 999)) + ".cpp\"}}</tool_call>\n" + prose(random, words / 2, mix);
    case 2:
      return prose(random, words / 2, mix) + "\n<tool_call>write_file\n<arg_key>path</arg_key>\n<arg_value>src/a_" +
             std::to_string(random.between(0, 999)) + ".cpp</arg_value>\n<arg_key>content</arg_key>\n<arg_value>" +
             prose(random, random.between(3, 12), mix) + "</arg_value>\n</tool_call>\n" + prose(random, words / 2, mix);
    default:
      return prose(random, words, mix);
  }
}

// A content run of the DSML-tooling shape: prose that names the markup, with the markup shape's
// "<think>" sections, fragments of tool-call markup (a call cut off before its closer, the opening
// tag named in the prose, a "<think>" left open) and, about once in 200 runs, a whole tool-call
// block, whose closer ends the block of the fragment before it. From a fragment to that closer the
// visible text stands at the fragment's marker.
inline std::string dsml_prose_content(StreamRandom& random, ProseMix mix = ProseMix::dsml) {
  const std::size_t words = random.between(10, 60);
  const auto text = [&](std::size_t count) { return prose(random, count, mix); };
  if (random.between(0, 199) == 0) {
    return text(words / 2) + "\n<tool_call>write_file\n<arg_key>path</arg_key>\n<arg_value>src/a_" +
           std::to_string(random.between(0, 999)) + ".cpp</arg_value>\n</tool_call>\n" + text(words / 2);
  }
  const std::size_t kind = random.between(0, 47);
  if (kind < 8) return "<think>" + text(random.between(5, 30)) + "</think>\n" + text(words);
  switch (kind) {
    case 8:
      return text(words / 2) + "\n<tool_call>{\"name\": \"read_file\", \"arguments\": {\"pa\n" + text(words / 2);
    case 9:
      return text(words / 2) + " (the dsml parser reads `<tool_call>` as an opening) " + text(words / 2);
    case 10:
      return "<think>" + text(words);
    default:
      return text(words);
  }
}

}  // namespace detail

// A stream with about `delta_target` payload deltas.
inline RecordedStream make_recorded_stream(std::size_t delta_target, std::uint64_t seed = 7,
                                           StreamShape shape = StreamShape::plain) {
  using Json = nlohmann::json;
  StreamRandom random(seed);
  RecordedStream stream;
  stream.bytes.reserve(delta_target * 260);
  const std::string model = "vendor/bench-model";
  auto emit_line = [&](std::string line) {
    stream.bytes += line;
    stream.event_ends.push_back(stream.bytes.size());
  };
  // An OpenRouter-like envelope around one delta.
  auto emit_delta = [&](Json delta, const Json& finish = nullptr) {
    Json chunk{{"id", "gen-1765960000-AbCdEfGhIjKlMnOp"},
               {"provider", "BenchProvider"},
               {"model", model},
               {"object", "chat.completion.chunk"},
               {"created", 1765960000},
               {"choices", Json::array({Json{{"index", 0},
                                             {"delta", std::move(delta)},
                                             {"finish_reason", finish},
                                             {"native_finish_reason", finish},
                                             {"logprobs", nullptr}}})}};
    emit_line("data: " + chunk.dump() + "\n\n");
  };

  // The trigger prose comes first, in content deltas like any other.
  for (const auto& piece : detail::utf8_pieces(std::string(kMarkupTriggerProse), random, 12)) {
    emit_delta(Json{{"role", "assistant"}, {"content", piece}, {"reasoning", nullptr}});
    stream.content_bytes += piece.size();
    ++stream.deltas;
  }
  if (shape == StreamShape::stray_closer) {
    for (const auto& piece : detail::utf8_pieces("then </tool_call> and on: ", random, 12)) {
      emit_delta(Json{{"role", "assistant"}, {"content", piece}, {"reasoning", nullptr}});
      stream.content_bytes += piece.size();
      ++stream.deltas;
    }
  }
  std::size_t call_number = 0;
  while (stream.deltas < delta_target) {
    const std::size_t kind = random.between(0, 9);
    if (random.between(0, 40) == 0) emit_line(": OPENROUTER PROCESSING\n\n");
    if (kind <= 2) {  // reasoning run
      for (const auto& piece : detail::utf8_pieces(detail::prose(random, random.between(8, 40)), random, 14)) {
        emit_delta(Json{{"role", "assistant"}, {"content", ""}, {"reasoning", piece}});
        stream.reasoning_bytes += piece.size();
        ++stream.deltas;
      }
    } else if (kind <= 7) {  // content run
      std::string text;
      if (shape == StreamShape::markup) {
        text = detail::markup_content(random);
      } else if (shape == StreamShape::dsml_prose) {
        text = detail::dsml_prose_content(random);
      } else if (shape == StreamShape::dsml_pairs) {
        text = detail::dsml_prose_content(random, detail::ProseMix::dsml_pairs);
      } else {
        text = detail::prose(random, random.between(10, 60),
                             shape == StreamShape::stray_closer ? detail::ProseMix::arrows : detail::ProseMix::plain);
      }
      for (const auto& piece : detail::utf8_pieces(text, random, 12)) {
        emit_delta(Json{{"role", "assistant"}, {"content", piece}, {"reasoning", nullptr}});
        stream.content_bytes += piece.size();
        ++stream.deltas;
      }
    } else {  // a tool call whose arguments arrive in pieces
      // One slot per call, as parallel calls of one message; kept below the parser's slot bound.
      const std::size_t index = call_number % 1000;
      const std::string id = "call_" + std::to_string(call_number++);
      const Json arguments{{"path", "src/module_" + std::to_string(random.between(0, 999)) + ".cpp"},
                           {"content", detail::prose(random, random.between(5, 30))},
                           {"line", random.between(1, 5000)}};
      const auto pieces = detail::utf8_pieces(arguments.dump(), random, 10);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        Json function{{"arguments", pieces[i]}};
        Json entry{{"index", index}, {"function", Json::object()}};
        if (i == 0) {
          entry["id"] = id;
          entry["type"] = "function";
          function["name"] = "write_file";
        }
        entry["function"] = std::move(function);
        emit_delta(Json{{"role", "assistant"}, {"content", nullptr}, {"tool_calls", Json::array({entry})}});
        ++stream.tool_deltas;
        ++stream.deltas;
      }
      ++stream.tool_calls;
    }
  }
  emit_delta(Json{{"role", "assistant"}, {"content", ""}}, "tool_calls");
  Json usage_chunk{{"id", "gen-1765960000-AbCdEfGhIjKlMnOp"},
                   {"model", model},
                   {"object", "chat.completion.chunk"},
                   {"created", 1765960000},
                   {"choices", Json::array()},
                   {"usage", {{"prompt_tokens", 1200}, {"completion_tokens", stream.deltas},
                              {"total_tokens", 1200 + stream.deltas}, {"cost", 0.0125}}}};
  emit_line("data: " + usage_chunk.dump() + "\n\n");
  emit_line("data: [DONE]\n\n");
  return stream;
}

// A stream of at least `min_bytes` bytes.
inline RecordedStream make_recorded_stream_of_size(std::size_t min_bytes, std::uint64_t seed = 7,
                                                   StreamShape shape = StreamShape::plain) {
  std::size_t deltas = min_bytes / 330 + 1;  // a delta event is about 300 bytes
  for (;;) {
    RecordedStream stream = make_recorded_stream(deltas, seed, shape);
    if (stream.bytes.size() >= min_bytes) return stream;
    deltas = deltas * min_bytes / stream.bytes.size() + 1000;
  }
}

// Network-like read sizes: pieces of 1 byte to `max_bytes` bytes, mostly large.
inline std::vector<std::string_view> network_chunks(std::string_view bytes, std::size_t max_bytes = 16384,
                                                    std::uint64_t seed = 11) {
  StreamRandom random(seed);
  std::vector<std::string_view> chunks;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t size = random.between(0, 15) == 0 ? random.between(1, 64) : random.between(512, max_bytes);
    const std::size_t end = std::min(bytes.size(), start + size);
    chunks.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return chunks;
}

}  // namespace quorvex::bench
