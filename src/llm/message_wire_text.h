#pragma once
// The wire text of one message, written once and kept with the message.
//
// A conversation grows by a few messages a request while every request sends it whole, so each message's
// compact wire text (the message object of a request body, as serialise_messages_for_model and the body's
// endpoint adaptation make it) is kept with the message and its copies. It is used again only for the same
// wire dialect and while every field the wire reads still equals the one it was written from: a message
// changed in place is written again. The text is byte for byte what the body's own writer gives.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "llm/kept_text_field.h"
#include "llm/model_family.h"
#include "llm/provider_chat_message.h"

namespace quorvex::llm {

// What a message's wire text depends on besides the message.
struct WireDialect {
  ModelFamily family = ModelFamily::Other;
  bool anthropic = false;       // cache marks on messages flagged cache_ephemeral
  bool plain_endpoint = false;  // not the OpenRouter dialect: text-only content arrays are flattened
  bool operator==(const WireDialect&) const = default;
};

WireDialect wire_dialect(std::string_view model_id, bool openrouter_dialect);

inline constexpr std::uint64_t kNoSizeEstimate = std::numeric_limits<std::uint64_t>::max();

// The fields of a message its wire text was written from (metadata and slot left out), each string kept once:
// as its place in the text where the text holds it as it is, else as its place in the text's own copies
// (kept_text_field.h). The record's strings and lists are held by the memory it was made in: the general
// heap for a text a turn writes, the region of the conversation that keeps it between turns
// (kept_wire_text_in).
struct KeptWireCall {
  KeptTextField id;
  KeptTextField type;
  KeptTextField name;
  KeptTextField arguments;
  std::optional<KeptTextField> thought_signature;
  bool recovered_from_text = false;
};
// The fields few messages have, made once on the general heap and shared by every copy of the record.
struct KeptWireRareFields {
  std::optional<Json> reasoning_details;
  std::optional<std::vector<std::string>> images;
};
struct KeptWireSource {
  KeptTextField role;
  KeptTextField content;
  bool cache_ephemeral = false;
  std::optional<std::pmr::vector<KeptWireCall>> tool_calls;
  std::optional<KeptTextField> tool_call_id;
  std::optional<KeptTextField> reasoning;
  std::shared_ptr<const KeptWireRareFields> rare;  // none when the message has neither

  const std::optional<Json>& reasoning_details() const;
  const std::optional<std::vector<std::string>>& images() const;
};

// A trace part id (records/trace_part_id.h: 32 hexadecimal digits) held in the record itself.
struct KeptPartId {
  static constexpr std::size_t kDigits = 32;
  explicit KeptPartId(std::string_view id);
  operator std::string_view() const { return std::string_view(digits, kDigits); }
  bool operator==(const KeptPartId& other) const { return std::string_view(*this) == std::string_view(other); }
  char digits[kDigits];
};

struct KeptWireText {
  // Each string and list given is held by the memory it was made in, which the record's stays.
  KeptWireText(const WireDialect& dialect, std::pmr::string text, std::pmr::string held, KeptWireSource source,
               const KeptPartId& part_id)
      : dialect(dialect), text(std::move(text)), held(std::move(held)), source(std::move(source)), part_id(part_id) {}

  WireDialect dialect;
  std::pmr::string text;
  std::pmr::string held;  // the own copies of the source's fields the text does not hold as they are
  KeptWireSource source;  // read together with `text` and `held`
  KeptPartId part_id;     // the trace store's name of `text` as a part (records/trace_part_id.h)
  // The size estimate of the source (the wire cap's, which reads only fields compared above), kept by the
  // first to measure it while the text holds; kNoSizeEstimate until then.
  mutable std::atomic<std::uint64_t> size_estimate{kNoSizeEstimate};
  // The characters of the message's calls in their stored form as JSON text (a list of tool_call_json), counted
  // as the text was written; none when not counted (no calls, or a call's text not written as it stands).
  std::optional<std::uint64_t> calls_characters;

  // The memory the text's strings and lists are held by.
  std::pmr::memory_resource* memory() const { return text.get_allocator().resource(); }
  // A field of the source, read back; true when a field of the source is `value`.
  std::string read(const KeptTextField& field) const { return field.read(text, held); }
  bool field_equals(const KeptTextField& field, std::string_view value) const { return field.equals(value, text, held); }
};

// A copy of the kept text with every string and list of it, and the record itself, made in `memory`.
std::shared_ptr<const KeptWireText> kept_wire_text_in(const KeptWireText& kept, std::pmr::memory_resource* memory);

// True while every field the wire reads of the message still equals the one its kept text was written from.
bool wire_text_holds(const KeptWireText& kept, const ProviderChatMessage& message);

// Whether each message's kept text is to be checked against the message before it is used, or is known to
// hold: written or checked for the dialect by write_wire_texts, none of the messages changed since.
enum class KeptTexts { check, hold };

// Each message's wire text for `model_id` on the dialect, written where the kept one does not hold (one
// check a message): afterwards every message's kept text holds until the message changes, so what reads the
// texts next (the wire estimate, the thread's exchange cache, the request body) reads them with
// KeptTexts::hold instead of each checking every message again.
void write_wire_texts(std::span<const ProviderChatMessage> messages, std::string_view model_id,
                      const WireDialect& dialect);

// The message's wire text for `model_id` on the dialect, with its part id: the kept one while it still
// holds, else written now and kept with the message.
const KeptWireText& kept_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                   const WireDialect& dialect, KeptTexts texts = KeptTexts::check);
std::string_view message_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                     const WireDialect& dialect);

// A message as a list kept beside a conversation holds it: while the message's kept wire text still reads
// as the message, that text (with its source, every field the wire reads, once, for all who share it),
// else a copy of the message; and the fields the wire never reads. The copy is held apart (a list of
// them lives between turns, most of its messages holding a text instead), so each kept message is a
// few pointers wide.
struct KeptChatMessage {
  std::shared_ptr<const KeptWireText> wire;
  std::shared_ptr<const ProviderChatMessage> own;
  std::optional<Json> metadata;
  std::optional<std::uint8_t> context_slot;
};
KeptChatMessage keep_chat_message(const ProviderChatMessage& message, KeptTexts texts = KeptTexts::check);
// The message as it was kept, field for field, its kept wire text with it.
ProviderChatMessage restore_chat_message(const KeptChatMessage& kept);

}  // namespace quorvex::llm
