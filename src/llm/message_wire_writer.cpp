#include "llm/message_wire_writer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "llm/message_serialisation.h"
#include "llm/model_family.h"
#include "llm/tool_transport_strip.h"
#include "support/json_dump.h"
#include "support/json_value_check.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

constexpr std::size_t kSentArgumentsDepth = 128;

// The characters of a written run of well-formed UTF-8: every byte that does not continue a sequence.
std::uint64_t written_characters(std::string_view written) {
  // Eight bytes at a time: a continuation byte is one whose top bit is set and the next one clear.
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::uint64_t count = 0;
  std::size_t at = 0;
  for (; written.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, written.data() + at, sizeof word);
    // One in the low bit of each continuation byte, summed across the word by the multiply's top byte.
    const std::uint64_t continuations = (word & ~(word << 1) & kHighs) >> 7;
    count += sizeof(std::uint64_t) - ((continuations * 0x0101010101010101ull) >> 56);
  }
  for (; at < written.size(); ++at) count += (static_cast<unsigned char>(written[at]) & 0xC0) != 0x80;
  return count;
}

class WireTextWriter {
 public:
  explicit WireTextWriter(std::pmr::memory_resource* memory) : held_(memory) {}

  std::string& text() { return text_; }
  std::pmr::string& held() { return held_; }

  void raw(std::string_view bytes) { text_.append(bytes); }

  // The string written, its field kept into `into` as its place in the text when the text holds it as it is
  // and it is `value`; else looked for once the whole text is written (resolve). The characters it was
  // written as in `characters` (none when it was not written as it stands).
  void string_field(std::string_view written, std::string_view value, KeptTextField& into,
                    std::optional<std::uint64_t>* characters = nullptr) {
    const std::size_t start = text_.size();
    const bool as_it_stands = append_json_string(text_, written);
    if (characters != nullptr) {
      *characters = as_it_stands ? std::optional(written_characters(std::string_view(text_).substr(start))) : std::nullopt;
    }
    const std::size_t body = start + 1;
    const std::size_t size = text_.size() - start - 2;
    if (as_it_stands && written.size() == value.size() && written == value && body + size <= UINT32_MAX) {
      into = KeptTextField::in_text_at(body, size);
    } else {
      unplaced(value, into);
    }
  }
  // A field the text does not write as it is (the wire rewrites it or leaves it out).
  void unplaced(std::string_view value, KeptTextField& into) { pending_.push_back(Pending{value, &into}); }
  // The fields not written as they are, found in the whole text where it holds them elsewhere (another field
  // of the same value), else copied.
  void resolve() {
    for (const Pending& field : pending_) {
      std::size_t cursor = 0;
      *field.into = KeptTextField::of(field.value, text_, held_, cursor);
    }
    pending_.clear();
  }

  // A string written as it is, not kept.
  void string(std::string_view written) { (void)append_json_string(text_, written); }
  void json(const Json& value) { append_json_dump(text_, value); }

 private:
  struct Pending {
    std::string_view value;
    KeptTextField* into;
  };
  std::string text_;
  std::pmr::string held_;
  std::vector<Pending> pending_;
};

bool writes_tool_calls(const ProviderChatMessage& message) { return message.tool_calls && !message.tool_calls->empty(); }

// The arguments as sent (normalize_tool_call_arguments): the trimmed text itself when it is one JSON value,
// else a text of their own.
struct SentArguments {
  std::string_view trimmed;
  std::optional<std::string> own;
  std::string_view text() const { return own ? std::string_view(*own) : trimmed; }
};

SentArguments sent_arguments(std::string_view arguments) {
  const std::string_view trimmed = trim_white_space(arguments);
  if (!trimmed.empty() && is_one_json_value(trimmed, kSentArgumentsDepth)) return SentArguments{trimmed, std::nullopt};
  return SentArguments{{}, normalize_tool_call_arguments(arguments)};
}

// One call, its fields kept into `kept`; the characters of its stored form added to `stored` (none once a
// field is not written as it stands or the arguments go otherwise than they are held).
void write_wire_call(WireTextWriter& out, const ProviderToolCall& call, KeptWireCall& kept, std::optional<std::uint64_t>& stored) {
  std::optional<std::uint64_t> characters;
  const auto count = [&stored, &characters](std::uint64_t skeleton) {
    if (stored && characters) {
      *stored += *characters + skeleton;
    } else {
      stored.reset();
    }
  };
  out.raw("{");
  if (call.thought_signature) {
    out.raw("\"extra_content\":{\"google\":{\"thought_signature\":");
    out.string_field(*call.thought_signature, *call.thought_signature, kept.thought_signature.emplace(), &characters);
    count(std::string_view(",\"thought_signature\":").size());
    out.raw("}},");
  }
  out.raw("\"function\":{\"arguments\":");
  const SentArguments sent = sent_arguments(call.function.arguments);
  out.string_field(sent.text(), call.function.arguments, kept.arguments, &characters);
  if (sent.own || sent.trimmed.size() != call.function.arguments.size()) characters.reset();
  count(std::string_view("{\"function\":{\"arguments\":").size());
  out.raw(",\"name\":");
  out.string_field(call.function.name, call.function.name, kept.name, &characters);
  count(std::string_view(",\"name\":").size());
  out.raw("},\"id\":");
  out.string_field(call.id, call.id, kept.id, &characters);
  count(std::string_view("},\"id\":").size());
  out.raw(",\"type\":");
  out.string_field(call.type, call.type, kept.type, &characters);
  count(std::string_view(",\"type\":").size() + std::string_view("}").size());
  out.raw("}");
  kept.recovered_from_text = call.recovered_from_text;
}

// Room for the message's text as its fields stand, so that a call's long arguments are written into the text
// once rather than moved along as it grows; escapes past it grow the text as before.
std::size_t wire_text_room(const ProviderChatMessage& message) {
  std::size_t room = 96 + message.content.size() + message.role.size();
  if (message.reasoning) room += 32 + message.reasoning->size();
  if (message.tool_call_id) room += 24 + message.tool_call_id->size();
  if (message.tool_calls) {
    for (const ProviderToolCall& call : *message.tool_calls) {
      room += 96 + call.function.arguments.size() + call.function.name.size() + call.id.size() + call.type.size();
      if (call.thought_signature) room += 64 + call.thought_signature->size();
    }
  }
  return room;
}

}  // namespace

std::optional<WrittenWireText> write_message_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                                       const WireDialect& dialect, std::pmr::memory_resource* memory) {
  if (message.images || (dialect.anthropic && message.cache_ephemeral)) return std::nullopt;
  const bool assistant = message.role == "assistant";
  const bool calls = writes_tool_calls(message);
  WireTextWriter out(memory);
  out.text().reserve(wire_text_room(message));
  WrittenWireText written;
  KeptWireSource& source = written.source;
  source.cache_ephemeral = message.cache_ephemeral;

  out.raw("{\"content\":");
  const std::string stripped = assistant ? strip_tool_transport_markup(message.content) : std::string();
  const std::string_view content = assistant ? std::string_view(stripped) : std::string_view(message.content);
  if (assistant && calls && trim_white_space(content).empty()) {
    out.raw("null");
    out.unplaced(message.content, source.content);
  } else {
    out.string_field(content, message.content, source.content);
  }

  // The reasoning keys the model's family takes back, in the object's key order.
  const ModelFamily family = model_family(model_id);
  std::optional<std::string_view> reasoning_key;
  const Json* details = nullptr;
  std::optional<Json> filtered;
  if (assistant) {
    switch (family) {
      case ModelFamily::Anthropic:
        if (calls && message.reasoning_details) {
          filtered = filter_anthropic_reasoning_details(*message.reasoning_details).value_or(Json::array());
          details = &*filtered;
        }
        break;
      case ModelFamily::Gemini3:
        if (calls && message.reasoning_details) details = &*message.reasoning_details;
        break;
      case ModelFamily::DeepSeekGlm:
        reasoning_key = "reasoning_content";
        break;
      case ModelFamily::OpenWeight:
        reasoning_key = "reasoning";
        if (message.reasoning_details) details = &*message.reasoning_details;
        break;
      case ModelFamily::OpenAiMuse:
        if (message.reasoning_details) {
          details = &*message.reasoning_details;
        } else {
          reasoning_key = "reasoning";
        }
        break;
      case ModelFamily::Other:
        break;
    }
  }
  const std::string_view reasoning = message.reasoning ? std::string_view(*message.reasoning) : std::string_view();
  if (reasoning_key) {
    out.raw(",\"");
    out.raw(*reasoning_key);
    out.raw("\":");
    if (message.reasoning) {
      out.string_field(reasoning, reasoning, source.reasoning.emplace());
    } else {
      out.string(reasoning);
    }
  } else if (message.reasoning) {
    out.unplaced(*message.reasoning, source.reasoning.emplace());
  }
  if (details != nullptr) {
    out.raw(",\"reasoning_details\":");
    out.json(*details);
  }

  out.raw(",\"role\":");
  out.string_field(message.role, message.role, source.role);
  if (message.tool_call_id) {
    out.raw(",\"tool_call_id\":");
    out.string_field(*message.tool_call_id, *message.tool_call_id, source.tool_call_id.emplace());
  }
  if (message.tool_calls) {
    source.tool_calls.emplace(memory);
    source.tool_calls->reserve(message.tool_calls->size());
  }
  if (calls) {
    std::optional<std::uint64_t> stored = std::uint64_t{2 + message.tool_calls->size() - 1};  // [ , ]
    out.raw(",\"tool_calls\":[");
    bool first = true;
    for (const ProviderToolCall& call : *message.tool_calls) {
      if (!first) out.raw(",");
      first = false;
      write_wire_call(out, call, source.tool_calls->emplace_back(), stored);
    }
    out.raw("]");
    written.calls_characters = stored;
  }
  out.raw("}");
  out.resolve();
  if (message.reasoning_details || message.images) {
    source.rare =
        std::make_shared<const KeptWireRareFields>(KeptWireRareFields{message.reasoning_details, message.images});
  }
  written.text = std::move(out.text());
  written.held = std::move(out.held());
  return written;
}

}  // namespace quorvex::llm
