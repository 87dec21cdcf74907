#include "llm/message_wire_text.h"

#include <span>
#include <vector>

#include "llm/message_serialisation.h"
#include "llm/request_body.h"
#include "records/trace_part_id.h"

namespace quorvex::llm {
namespace {

// The message without what the wire never reads, nor its own kept text.
ProviderChatMessage wire_source(const ProviderChatMessage& message) {
  ProviderChatMessage source;
  source.role = message.role;
  source.content = message.content;
  source.cache_ephemeral = message.cache_ephemeral;
  source.tool_calls = message.tool_calls;
  source.tool_call_id = message.tool_call_id;
  source.reasoning = message.reasoning;
  source.reasoning_details = message.reasoning_details;
  source.images = message.images;
  return source;
}

// What the wire reads of the message, its long strings kept as their places in `text` where it holds them.
KeptWireSource kept_source(const ProviderChatMessage& message, std::string_view text) {
  KeptWireSource source;
  source.role = message.role;
  source.content = KeptTextField::of(message.content, text);
  source.cache_ephemeral = message.cache_ephemeral;
  if (message.tool_calls) {
    source.tool_calls.emplace();
    source.tool_calls->reserve(message.tool_calls->size());
    for (const ProviderToolCall& call : *message.tool_calls) {
      source.tool_calls->push_back(KeptWireCall{call.id, call.type, call.function.name,
                                                KeptTextField::of(call.function.arguments, text),
                                                call.thought_signature, call.recovered_from_text});
    }
  }
  source.tool_call_id = message.tool_call_id;
  if (message.reasoning) source.reasoning = KeptTextField::of(*message.reasoning, text);
  source.reasoning_details = message.reasoning_details;
  source.images = message.images;
  return source;
}

bool same_kept_calls(const KeptWireText& kept, const std::optional<std::vector<ProviderToolCall>>& calls) {
  const std::optional<std::vector<KeptWireCall>>& held = kept.source.tool_calls;
  if (held.has_value() != calls.has_value()) return false;
  if (!calls) return true;
  if (held->size() != calls->size()) return false;
  for (std::size_t i = 0; i < calls->size(); ++i) {
    const KeptWireCall& a = (*held)[i];
    const ProviderToolCall& b = (*calls)[i];
    if (a.id != b.id || a.type != b.type || a.name != b.function.name || a.thought_signature != b.thought_signature ||
        !a.arguments.equals(b.function.arguments, kept.text)) {
      return false;
    }
  }
  return true;
}

// True when the message's calls are marked alike as recovered from text as the kept text's (the wire never
// reads the mark, so the kept text's source may carry another message's).
bool same_recovery_marks(const KeptWireSource& source, const ProviderChatMessage& message) {
  if (!source.tool_calls || !message.tool_calls) return source.tool_calls.has_value() == message.tool_calls.has_value();
  if (source.tool_calls->size() != message.tool_calls->size()) return false;
  for (std::size_t i = 0; i < source.tool_calls->size(); ++i) {
    if ((*source.tool_calls)[i].recovered_from_text != (*message.tool_calls)[i].recovered_from_text) return false;
  }
  return true;
}

// The message its kept text was written from, every long string read back from the text.
ProviderChatMessage source_message(const KeptWireText& kept) {
  const KeptWireSource& source = kept.source;
  ProviderChatMessage message;
  message.role = source.role;
  message.content = source.content.read(kept.text);
  message.cache_ephemeral = source.cache_ephemeral;
  if (source.tool_calls) {
    message.tool_calls.emplace();
    message.tool_calls->reserve(source.tool_calls->size());
    for (const KeptWireCall& call : *source.tool_calls) {
      ProviderToolCall& made = message.tool_calls->emplace_back();
      made.id = call.id;
      made.type = call.type;
      made.function.name = call.name;
      made.function.arguments = call.arguments.read(kept.text);
      made.thought_signature = call.thought_signature;
      made.recovered_from_text = call.recovered_from_text;
    }
  }
  message.tool_call_id = source.tool_call_id;
  if (source.reasoning) message.reasoning = source.reasoning->read(kept.text);
  message.reasoning_details = source.reasoning_details;
  message.images = source.images;
  return message;
}

std::string write_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                            const WireDialect& dialect) {
  std::vector<Json> objects;
  chat_message_to_json(std::span<const ProviderChatMessage>(&message, 1), dialect.anthropic, model_id, objects);
  Json& object = objects.front();
  if (dialect.plain_endpoint) flatten_text_only_content(object);
  // Replacing ill-formed bytes keeps this from failing on a model's broken text, as the body's writer does.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

WireDialect wire_dialect(std::string_view model_id, bool openrouter_dialect) {
  return WireDialect{model_family(model_id), is_anthropic_model(model_id), !openrouter_dialect};
}

bool wire_text_holds(const KeptWireText& kept, const ProviderChatMessage& message) {
  const KeptWireSource& source = kept.source;
  if (source.role != message.role || source.cache_ephemeral != message.cache_ephemeral ||
      source.tool_call_id != message.tool_call_id || source.images != message.images ||
      source.reasoning.has_value() != message.reasoning.has_value() ||
      source.reasoning_details != message.reasoning_details) {
    return false;
  }
  if (source.reasoning && !source.reasoning->equals(*message.reasoning, kept.text)) return false;
  return source.content.equals(message.content, kept.text) && same_kept_calls(kept, message.tool_calls);
}

const KeptWireText& kept_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                   const WireDialect& dialect) {
  const std::shared_ptr<const KeptWireText>& kept = message.kept_wire;
  if (kept && kept->dialect == dialect && wire_text_holds(*kept, message)) return *kept;
  auto fresh = std::make_shared<KeptWireText>();
  fresh->dialect = dialect;
  fresh->text = write_wire_text(message, model_id, dialect);
  fresh->source = kept_source(message, fresh->text);
  fresh->part_id = trace_part_id(0, fresh->text);
  message.kept_wire = std::move(fresh);
  return *message.kept_wire;
}

KeptChatMessage keep_chat_message(const ProviderChatMessage& message) {
  KeptChatMessage kept;
  if (message.kept_wire && wire_text_holds(*message.kept_wire, message) &&
      same_recovery_marks(message.kept_wire->source, message)) {
    kept.wire = message.kept_wire;
  } else {
    kept.own = std::make_shared<const ProviderChatMessage>(wire_source(message));
  }
  kept.metadata = message.metadata;
  kept.context_slot = message.context_slot;
  return kept;
}

ProviderChatMessage restore_chat_message(const KeptChatMessage& kept) {
  ProviderChatMessage message = kept.wire ? source_message(*kept.wire) : *kept.own;
  message.metadata = kept.metadata;
  message.context_slot = kept.context_slot;
  message.kept_wire = kept.wire;
  return message;
}

const std::string& message_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                     const WireDialect& dialect) {
  return kept_wire_text(message, model_id, dialect).text;
}

}  // namespace quorvex::llm
