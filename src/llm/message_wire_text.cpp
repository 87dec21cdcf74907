#include "llm/message_wire_text.h"

#include <span>
#include <vector>

#include "llm/message_serialisation.h"
#include "llm/request_body.h"
#include "records/trace_part_id.h"

namespace quorvex::llm {
namespace {

bool same_calls(const std::optional<std::vector<ProviderToolCall>>& left,
                const std::optional<std::vector<ProviderToolCall>>& right) {
  if (left.has_value() != right.has_value()) return false;
  if (!left) return true;
  if (left->size() != right->size()) return false;
  for (std::size_t i = 0; i < left->size(); ++i) {
    const ProviderToolCall& a = (*left)[i];
    const ProviderToolCall& b = (*right)[i];
    if (a.id != b.id || a.type != b.type || a.function.name != b.function.name ||
        a.function.arguments != b.function.arguments || a.thought_signature != b.thought_signature) {
      return false;
    }
  }
  return true;
}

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

bool same_wire_fields(const ProviderChatMessage& left, const ProviderChatMessage& right) {
  return left.role == right.role && left.cache_ephemeral == right.cache_ephemeral &&
         left.tool_call_id == right.tool_call_id && left.content == right.content &&
         same_calls(left.tool_calls, right.tool_calls) && left.reasoning == right.reasoning &&
         left.images == right.images && left.reasoning_details == right.reasoning_details;
}

const KeptWireText& kept_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                   const WireDialect& dialect) {
  const std::shared_ptr<const KeptWireText>& kept = message.kept_wire;
  if (kept && kept->dialect == dialect && same_wire_fields(kept->source, message)) return *kept;
  auto fresh = std::make_shared<KeptWireText>();
  fresh->dialect = dialect;
  fresh->source = wire_source(message);
  fresh->text = write_wire_text(message, model_id, dialect);
  fresh->part_id = trace_part_id(0, fresh->text);
  message.kept_wire = std::move(fresh);
  return *message.kept_wire;
}

// True when the two messages' calls are marked alike as recovered from text (the wire never reads the mark,
// so the kept text's source may carry another message's).
bool same_recovery_marks(const ProviderChatMessage& left, const ProviderChatMessage& right) {
  if (!left.tool_calls || !right.tool_calls) return left.tool_calls.has_value() == right.tool_calls.has_value();
  if (left.tool_calls->size() != right.tool_calls->size()) return false;
  for (std::size_t i = 0; i < left.tool_calls->size(); ++i) {
    if ((*left.tool_calls)[i].recovered_from_text != (*right.tool_calls)[i].recovered_from_text) return false;
  }
  return true;
}

KeptChatMessage keep_chat_message(const ProviderChatMessage& message) {
  KeptChatMessage kept;
  if (message.kept_wire && same_wire_fields(message.kept_wire->source, message) &&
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
  ProviderChatMessage message = kept.wire ? kept.wire->source : *kept.own;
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
