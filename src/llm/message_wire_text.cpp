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

std::pmr::string pmr_text(std::string_view value, std::pmr::memory_resource* memory) {
  return std::pmr::string(value, memory);
}

std::optional<std::pmr::string> pmr_optional_text(const std::optional<std::string>& value, std::pmr::memory_resource* memory) {
  if (!value) return std::nullopt;
  return std::optional<std::pmr::string>(std::in_place, *value, memory);
}

std::optional<std::pmr::string> pmr_optional_text(const std::optional<std::pmr::string>& value,
                                         std::pmr::memory_resource* memory) {
  if (!value) return std::nullopt;
  return std::optional<std::pmr::string>(std::in_place, *value, memory);
}

// What the wire reads of the message, its long strings kept as their places in `text` where it holds them,
// the rest made in `memory`.
KeptWireSource kept_source(const ProviderChatMessage& message, std::string_view text,
                           std::pmr::memory_resource* memory) {
  std::optional<std::pmr::vector<KeptWireCall>> calls;
  if (message.tool_calls) {
    calls.emplace(memory);
    calls->reserve(message.tool_calls->size());
    for (const ProviderToolCall& call : *message.tool_calls) {
      calls->push_back(KeptWireCall{pmr_text(call.id, memory), pmr_text(call.type, memory),
                                    pmr_text(call.function.name, memory),
                                    KeptTextField::of(call.function.arguments, text, memory),
                                    pmr_optional_text(call.thought_signature, memory), call.recovered_from_text});
    }
  }
  std::optional<KeptTextField> reasoning;
  if (message.reasoning) reasoning = KeptTextField::of(*message.reasoning, text, memory);
  return KeptWireSource{pmr_text(message.role, memory),
                        KeptTextField::of(message.content, text, memory),
                        message.cache_ephemeral,
                        std::move(calls),
                        pmr_optional_text(message.tool_call_id, memory),
                        std::move(reasoning),
                        message.reasoning_details,
                        message.images};
}

// The same source with every string and list of it made in `memory`.
KeptWireSource source_in(const KeptWireSource& source, std::pmr::memory_resource* memory) {
  std::optional<std::pmr::vector<KeptWireCall>> calls;
  if (source.tool_calls) {
    calls.emplace(memory);
    calls->reserve(source.tool_calls->size());
    for (const KeptWireCall& call : *source.tool_calls) {
      calls->push_back(KeptWireCall{pmr_text(call.id, memory), pmr_text(call.type, memory),
                                    pmr_text(call.name, memory), KeptTextField(call.arguments, memory),
                                    pmr_optional_text(call.thought_signature, memory), call.recovered_from_text});
    }
  }
  std::optional<KeptTextField> reasoning;
  if (source.reasoning) reasoning.emplace(*source.reasoning, memory);
  return KeptWireSource{pmr_text(source.role, memory),
                        KeptTextField(source.content, memory),
                        source.cache_ephemeral,
                        std::move(calls),
                        pmr_optional_text(source.tool_call_id, memory),
                        std::move(reasoning),
                        source.reasoning_details,
                        source.images};
}

bool same_text(const std::optional<std::pmr::string>& kept, const std::optional<std::string>& value) {
  if (kept.has_value() != value.has_value()) return false;
  return !kept || std::string_view(*kept) == std::string_view(*value);
}

bool same_kept_calls(const KeptWireText& kept, const std::optional<std::vector<ProviderToolCall>>& calls) {
  const std::optional<std::pmr::vector<KeptWireCall>>& held = kept.source.tool_calls;
  if (held.has_value() != calls.has_value()) return false;
  if (!calls) return true;
  if (held->size() != calls->size()) return false;
  for (std::size_t i = 0; i < calls->size(); ++i) {
    const KeptWireCall& a = (*held)[i];
    const ProviderToolCall& b = (*calls)[i];
    if (std::string_view(a.id) != b.id || std::string_view(a.type) != b.type ||
        std::string_view(a.name) != b.function.name || !same_text(a.thought_signature, b.thought_signature) ||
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
  message.role = std::string(source.role);
  message.content = source.content.read(kept.text);
  message.cache_ephemeral = source.cache_ephemeral;
  if (source.tool_calls) {
    message.tool_calls.emplace();
    message.tool_calls->reserve(source.tool_calls->size());
    for (const KeptWireCall& call : *source.tool_calls) {
      ProviderToolCall& made = message.tool_calls->emplace_back();
      made.id = std::string(call.id);
      made.type = std::string(call.type);
      made.function.name = std::string(call.name);
      made.function.arguments = call.arguments.read(kept.text);
      if (call.thought_signature) made.thought_signature = std::string(*call.thought_signature);
      made.recovered_from_text = call.recovered_from_text;
    }
  }
  if (source.tool_call_id) message.tool_call_id = std::string(*source.tool_call_id);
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
  if (std::string_view(source.role) != message.role || source.cache_ephemeral != message.cache_ephemeral ||
      !same_text(source.tool_call_id, message.tool_call_id) || source.images != message.images ||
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
  std::pmr::memory_resource* heap = std::pmr::new_delete_resource();
  std::pmr::string text = pmr_text(write_wire_text(message, model_id, dialect), heap);
  KeptWireSource source = kept_source(message, text, heap);
  std::pmr::string part_id = pmr_text(trace_part_id(0, text), heap);
  message.kept_wire = std::make_shared<const KeptWireText>(dialect, std::move(text), std::move(source), std::move(part_id));
  return *message.kept_wire;
}

std::shared_ptr<const KeptWireText> kept_wire_text_in(const KeptWireText& kept, std::pmr::memory_resource* memory) {
  auto copy = std::allocate_shared<KeptWireText>(std::pmr::polymorphic_allocator<KeptWireText>(memory), kept.dialect,
                                                 pmr_text(kept.text, memory), source_in(kept.source, memory),
                                                 pmr_text(kept.part_id, memory));
  copy->size_estimate.store(kept.size_estimate.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return copy;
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

std::string_view message_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                   const WireDialect& dialect) {
  return kept_wire_text(message, model_id, dialect).text;
}

}  // namespace quorvex::llm
