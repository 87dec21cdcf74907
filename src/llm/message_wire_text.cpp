#include "llm/message_wire_text.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

#include "llm/kept_wire_text_release.h"
#include "llm/message_serialisation.h"
#include "llm/message_wire_writer.h"
#include "llm/request_body.h"
#include "records/trace_part_id.h"
#include "support/json_dump.h"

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

std::shared_ptr<const KeptWireRareFields> rare_fields(const ProviderChatMessage& message) {
  if (!message.reasoning_details && !message.images) return nullptr;
  return std::make_shared<const KeptWireRareFields>(KeptWireRareFields{message.reasoning_details, message.images});
}

// What the wire reads of the message, each string kept as its place in `text` where it holds it, else copied
// into `held`; the list of calls made in `memory`. The fields are looked for in the order the writer writes
// an object's keys (content, reasoning, role, tool_call_id, tool_calls; in a call its function's arguments
// and name, then id, thought_signature, type), each from where the one before was found.
KeptWireSource kept_source(const ProviderChatMessage& message, std::string_view text, std::pmr::string& held,
                           std::pmr::memory_resource* memory) {
  std::size_t cursor = 0;
  KeptWireSource source;
  source.content = KeptTextField::of(message.content, text, held, cursor);
  if (message.reasoning) source.reasoning = KeptTextField::of(*message.reasoning, text, held, cursor);
  source.role = KeptTextField::of(message.role, text, held, cursor);
  if (message.tool_call_id) source.tool_call_id = KeptTextField::of(*message.tool_call_id, text, held, cursor);
  source.cache_ephemeral = message.cache_ephemeral;
  if (message.tool_calls) {
    source.tool_calls.emplace(memory);
    source.tool_calls->reserve(message.tool_calls->size());
    for (const ProviderToolCall& call : *message.tool_calls) {
      KeptWireCall& kept = source.tool_calls->emplace_back();
      kept.arguments = KeptTextField::of(call.function.arguments, text, held, cursor);
      kept.name = KeptTextField::of(call.function.name, text, held, cursor);
      kept.id = KeptTextField::of(call.id, text, held, cursor);
      if (call.thought_signature) kept.thought_signature = KeptTextField::of(*call.thought_signature, text, held, cursor);
      kept.type = KeptTextField::of(call.type, text, held, cursor);
      kept.recovered_from_text = call.recovered_from_text;
    }
  }
  source.rare = rare_fields(message);
  return source;
}

// The same source with its list of calls made in `memory` (its fields are places, copied as they are).
KeptWireSource source_in(const KeptWireSource& source, std::pmr::memory_resource* memory) {
  KeptWireSource copy;
  copy.role = source.role;
  copy.content = source.content;
  copy.cache_ephemeral = source.cache_ephemeral;
  if (source.tool_calls) copy.tool_calls.emplace(source.tool_calls->begin(), source.tool_calls->end(), memory);
  copy.tool_call_id = source.tool_call_id;
  copy.reasoning = source.reasoning;
  copy.rare = source.rare;
  return copy;
}

bool same_field(const KeptWireText& kept, const std::optional<KeptTextField>& field,
                const std::optional<std::string>& value) {
  if (field.has_value() != value.has_value()) return false;
  return !field || kept.field_equals(*field, *value);
}

bool same_kept_calls(const KeptWireText& kept, const std::optional<std::vector<ProviderToolCall>>& calls) {
  const std::optional<std::pmr::vector<KeptWireCall>>& held = kept.source.tool_calls;
  if (held.has_value() != calls.has_value()) return false;
  if (!calls) return true;
  if (held->size() != calls->size()) return false;
  for (std::size_t i = 0; i < calls->size(); ++i) {
    const KeptWireCall& a = (*held)[i];
    const ProviderToolCall& b = (*calls)[i];
    if (!kept.field_equals(a.id, b.id) || !kept.field_equals(a.type, b.type) ||
        !kept.field_equals(a.name, b.function.name) || !same_field(kept, a.thought_signature, b.thought_signature) ||
        !kept.field_equals(a.arguments, b.function.arguments)) {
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

// The message its kept text was written from, every string read back from the text or its own copies.
ProviderChatMessage source_message(const KeptWireText& kept) {
  const KeptWireSource& source = kept.source;
  ProviderChatMessage message;
  message.role = kept.read(source.role);
  message.content = kept.read(source.content);
  message.cache_ephemeral = source.cache_ephemeral;
  if (source.tool_calls) {
    message.tool_calls.emplace();
    message.tool_calls->reserve(source.tool_calls->size());
    for (const KeptWireCall& call : *source.tool_calls) {
      ProviderToolCall& made = message.tool_calls->emplace_back();
      made.id = kept.read(call.id);
      made.type = kept.read(call.type);
      made.function.name = kept.read(call.name);
      made.function.arguments = kept.read(call.arguments);
      if (call.thought_signature) made.thought_signature = kept.read(*call.thought_signature);
      made.recovered_from_text = call.recovered_from_text;
    }
  }
  if (source.tool_call_id) message.tool_call_id = kept.read(*source.tool_call_id);
  if (source.reasoning) message.reasoning = kept.read(*source.reasoning);
  message.reasoning_details = source.reasoning_details();
  message.images = source.images();
  return message;
}

std::string write_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                            const WireDialect& dialect) {
  std::vector<Json> objects;
  chat_message_to_json(std::span<const ProviderChatMessage>(&message, 1), dialect.anthropic, model_id, objects);
  Json& object = objects.front();
  if (dialect.plain_endpoint) flatten_text_only_content(object);
  // Replacing ill-formed bytes keeps this from failing on a model's broken text, as the body's writer does.
  std::string text;
  append_json_dump(text, object);
  return text;
}

}  // namespace

const std::optional<Json>& KeptWireSource::reasoning_details() const {
  static const std::optional<Json> none;
  return rare ? rare->reasoning_details : none;
}

const std::optional<std::vector<std::string>>& KeptWireSource::images() const {
  static const std::optional<std::vector<std::string>> none;
  return rare ? rare->images : none;
}

KeptPartId::KeptPartId(std::string_view id) {
  if (id.size() != kDigits) throw std::logic_error("a trace part id is not 32 digits");
  std::copy(id.begin(), id.end(), digits);
}

WireDialect wire_dialect(std::string_view model_id, bool openrouter_dialect) {
  return WireDialect{model_family(model_id), is_anthropic_model(model_id), !openrouter_dialect};
}

namespace {
thread_local std::uint64_t checks_on_this_thread = 0;
}  // namespace

std::uint64_t wire_text_checks_on_this_thread() { return checks_on_this_thread; }

bool wire_text_holds(const KeptWireText& kept, const ProviderChatMessage& message) {
  ++checks_on_this_thread;
  const KeptWireSource& source = kept.source;
  if (source.cache_ephemeral != message.cache_ephemeral || !kept.field_equals(source.role, message.role) ||
      !same_field(kept, source.tool_call_id, message.tool_call_id) || source.images() != message.images ||
      !same_field(kept, source.reasoning, message.reasoning) ||
      source.reasoning_details() != message.reasoning_details) {
    return false;
  }
  return kept.field_equals(source.content, message.content) && same_kept_calls(kept, message.tool_calls);
}

const KeptWireText& kept_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                   const WireDialect& dialect, KeptTexts texts) {
  const std::shared_ptr<const KeptWireText>& kept = message.kept_wire;
  if (kept && kept->dialect == dialect && (texts == KeptTexts::hold || wire_text_holds(*kept, message))) return *kept;
  std::pmr::memory_resource* heap = std::pmr::new_delete_resource();
  // Straight from the message's fields, their places noted as they are written; a message whose content goes
  // as a list of parts through the message object.
  if (std::optional<WrittenWireText> written = write_message_wire_text(message, model_id, dialect, heap)) {
    std::pmr::string text = pmr_text(written->text, heap);
    const KeptPartId part_id(trace_part_id(0, text));
    auto made = std::make_shared<KeptWireText>(dialect, std::move(text), std::move(written->held),
                                               std::move(written->source), part_id);
    made->calls_characters = written->calls_characters;
    message.kept_wire = std::move(made);
    return *message.kept_wire;
  }
  std::pmr::string text = pmr_text(write_wire_text(message, model_id, dialect), heap);
  std::pmr::string held(heap);
  KeptWireSource source = kept_source(message, text, held, heap);
  const KeptPartId part_id(trace_part_id(0, text));
  message.kept_wire =
      std::make_shared<const KeptWireText>(dialect, std::move(text), std::move(held), std::move(source), part_id);
  return *message.kept_wire;
}

void write_wire_texts(std::span<const ProviderChatMessage> messages, std::string_view model_id,
                      const WireDialect& dialect) {
  for (const ProviderChatMessage& message : messages) (void)kept_wire_text(message, model_id, dialect);
}

void write_wire_texts(std::span<const ProviderChatMessage> messages, std::string_view model_id,
                      const WireDialect& dialect, const std::unordered_set<const KeptWireText*>& held) {
  for (const ProviderChatMessage& message : messages) {
    const bool known = message.kept_wire && held.contains(message.kept_wire.get());
    (void)kept_wire_text(message, model_id, dialect, known ? KeptTexts::hold : KeptTexts::check);
  }
}

void write_wire_texts(std::span<const ProviderChatMessage> messages, std::string_view model_id,
                      const WireDialect& dialect, const std::unordered_set<const KeptWireText*>& held,
                      SeatedWireTexts& seated) {
  SeatedWireTexts fresh;
  for (const ProviderChatMessage& message : messages) {
    if (message.kept_wire) {
      const bool known = held.contains(message.kept_wire.get());
      (void)kept_wire_text(message, model_id, dialect, known ? KeptTexts::hold : KeptTexts::check);
      continue;
    }
    // Checked here against the message; taken, it holds as a text written for it now would.
    const auto same = std::find_if(seated.begin(), seated.end(), [&](const std::shared_ptr<const KeptWireText>& text) {
      return text && text->dialect == dialect && wire_text_holds(*text, message);
    });
    if (same != seated.end()) message.kept_wire = *same;
    (void)kept_wire_text(message, model_id, dialect, KeptTexts::hold);
    fresh.push_back(message.kept_wire);
  }
  seated = std::move(fresh);
}

std::shared_ptr<const KeptWireText> kept_wire_text_in(const KeptWireText& kept, std::pmr::memory_resource* memory) {
  auto copy = std::allocate_shared<KeptWireText>(std::pmr::polymorphic_allocator<KeptWireText>(memory), kept.dialect,
                                                 pmr_text(kept.text, memory), pmr_text(kept.held, memory),
                                                 source_in(kept.source, memory), kept.part_id);
  copy->size_estimate.store(kept.size_estimate.load(std::memory_order_relaxed), std::memory_order_relaxed);
  copy->calls_characters = kept.calls_characters;
  return copy;
}

void empty_reasoning(ProviderChatMessage& message) {
  std::shared_ptr<const KeptWireText> kept = std::move(message.kept_wire);
  // Neither the message's writer nor its object form writes an unknown family's reasoning or its details. The
  // text holds for the message as a kept text does: what changed a field it was written from let go of it.
  const bool stands = kept && kept->dialect.family == ModelFamily::Other;
  message.reasoning = std::string();
  message.reasoning_details = Json::array();
  if (!stands) return;
  std::pmr::memory_resource* memory = kept->memory();
  KeptWireSource source = source_in(kept->source, memory);
  source.reasoning = KeptTextField();
  source.rare = std::make_shared<const KeptWireRareFields>(KeptWireRareFields{message.reasoning_details, message.images});
  auto emptied = std::allocate_shared<KeptWireText>(std::pmr::polymorphic_allocator<KeptWireText>(memory),
                                                    kept->dialect, pmr_text(kept->text, memory),
                                                    pmr_text(kept->held, memory), std::move(source), kept->part_id);
  emptied->calls_characters = kept->calls_characters;
  message.kept_wire = std::move(emptied);
}

KeptChatMessage keep_chat_message(const ProviderChatMessage& message, KeptTexts texts) {
  KeptChatMessage kept;
  if (message.kept_wire && (texts == KeptTexts::hold || wire_text_holds(*message.kept_wire, message)) &&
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
