#pragma once
// Descriptions of the program's records, from which their JSON readers and writers are derived.
//
// A record is a plain struct. Beside it stands one description: the record's name (messages write
// it as "struct <Name>"), its fields in declaration order (the order of the array form and of
// written members), and per field its key, the aliases that fill the same field, its presence and
// how it is written. The value type of a field comes from its member: std::string, bool, the
// integer types, double, Json (any JSON value), std::optional, std::vector, std::map and
// std::unordered_map keyed by text, and other described records and enumerations.
//
//   const RecordDescription<BindChatRequest>& describe(Tag<BindChatRequest>) {
//     static const auto description = RecordDescription<BindChatRequest>("BindChatRequest")
//         .required("chatId", &BindChatRequest::chat_id)
//         .required("folder", &BindChatRequest::folder);
//     return description;
//   }
//
// `describe` is found by argument-dependent lookup, so it lives in the namespace of its record.
// Presence:
//   required   - the key must be there (array form: the element must be there);
//   optional   - std::optional member; absent or null gives none (array form: the element must be
//                there, null gives none);
//   defaulted  - absent gives the default (array form: a missing trailing element too); a present
//                null is read like any other value, so it is a type error unless the type takes
//                null. A defaulted std::optional member is "optional, defaulted".
// Records are open (unknown keys are skipped) unless marked closed().
// What a JSON schema of the record shows of a field is told apart from how the field is read
// (json_schema.h writes the schema). A field is offered, by default, in the record's own schema as
// its type. After a field, these tell its offer instead (each applies to the last offer added):
//   explained(text)        the text the schema gives it;
//   items_between(min,max) for a list, the number of items the schema allows;
//   offered_required()     the schema asks for it, while reading keeps its presence;
//   offered_as<V>()        the schema shows it as the type V (a field read loosely, such as a value
//                          kept as JSON, offered as what the model is asked to write);
//   offered_enum(words)    the schema shows it as a text that is one of the words;
//   not_offered()          the field is read but no schema shows it;
//   offered_to(offer)      the field is shown in the named schema `offer` (instead of the record's
//                          own); called again, in another one too. It opens an offer, so it comes
//                          before what that offer tells (what was told of the record's own schema
//                          before the first call is dropped with it).
// One record may so be read by several tools and offered to each as a schema of its own.
// offered_only<V>(key) adds a key that schemas show but reading skips like any unknown key (its
// value goes on as written; a closed record refuses it); it takes the offer modifiers above.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "records/deserializer.h"
#include "records/value_deserializer.h"
#include "support/json_writer.h"

namespace quorvex::records {

// Names the type whose description `describe` returns.
template <class T>
struct Tag {};

// Reader and writer of one value type; the specialisations are in codec.h.
template <class T, class Enable = void>
struct Codec;

// The JSON schema of one value type; the specialisations are in json_schema.h.
template <class T, class Enable = void>
struct ValueSchema;

enum class Presence { kRequired, kOptional, kDefaulted };

// A field's key and its aliases: "chatId" or {"threadId", {"chatId", "chat_id"}}.
struct Key {
  Key(const char* name) : name(name) {}  // NOLINT: implicit by design
  Key(std::string name, std::vector<std::string> aliases) : name(std::move(name)), aliases(std::move(aliases)) {}
  std::string name;
  std::vector<std::string> aliases;
};

// Reads one value of a field with a reader of its own (for fields that accept more than their type).
template <class V>
using ValueReader = std::function<ReadStatus(Deserializer&, V&)>;

namespace detail {

template <class V>
struct IsOptional : std::false_type {};
template <class V>
struct IsOptional<std::optional<V>> : std::true_type {};

template <class V>
bool value_absent(const V& value) {
  if constexpr (IsOptional<V>::value) {
    return !value.has_value();
  } else {
    return false;
  }
}

template <class V>
bool value_empty(const V& value) {
  if constexpr (IsOptional<V>::value) {
    return !value.has_value();
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else if constexpr (std::is_same_v<V, bool>) {
    return !value;
  } else {
    return false;
  }
}

}  // namespace detail

// How one schema shows a field: in the schema named `offer` ("" the record's own), as `value_schema`
// (the schema of a type, without its explanation) or, when `enum_words` is not empty, as a text that
// is one of them.
struct FieldOffer {
  std::string offer;
  std::function<Json()> value_schema;
  std::vector<std::string> enum_words;
  std::string explanation;  // the schema's description of the field, or nothing
  std::optional<std::uint64_t> min_items;
  std::optional<std::uint64_t> max_items;
  bool required = false;  // the schema lists it as required whatever its presence
};

// The schemas that show one field (none: it is read only), and how it is shown as its own type.
struct FieldOffers {
  std::vector<FieldOffer> list;
  bool by_name = false;  // the offers are named ones (offered_to), not the record's own
  std::function<FieldOffer(std::string)> of_own_type;

  template <class V>
  static FieldOffers of_type() {
    FieldOffers offers;
    offers.of_own_type = [](std::string offer) {
      FieldOffer made;
      made.offer = std::move(offer);
      made.value_schema = [] { return ValueSchema<V>::schema(); };
      return made;
    };
    offers.list.push_back(offers.of_own_type(""));
    return offers;
  }

  // The offer shown in the schema named `offer`, or none.
  const FieldOffer* in(std::string_view offer) const {
    for (const FieldOffer& each : list) {
      if (each.offer == offer) return &each;
    }
    return nullptr;
  }
};

template <class T>
class RecordDescription {
 public:
  enum class WriteRule { kAlways, kOmitWhenAbsent, kOmitWhenEmpty };

  struct Field {
    std::string key;
    std::vector<std::string> aliases;
    Presence presence = Presence::kRequired;
    WriteRule write_rule = WriteRule::kAlways;
    std::function<ReadStatus(Deserializer&, T&)> read;
    std::function<void(T&)> fill_default;  // absent: the default, or none
    std::function<bool(const T&)> absent;
    std::function<bool(const T&)> empty;
    std::function<void(JsonWriter&, const T&)> write;
    std::function<Json(const T&)> to_value;
    FieldOffers offered;
  };

  // A key that schemas show and reading skips.
  struct OfferedOnly {
    std::string key;
    std::size_t after_fields = 0;  // the number of fields declared before it
    FieldOffers offered;
  };

  explicit RecordDescription(std::string name) : name_(std::move(name)), expecting_("struct " + name_) {}

  template <class V>
  RecordDescription& required(Key key, V T::*member) {
    return add(std::move(key), member, Presence::kRequired, codec_reader<V>(), V{});
  }

  template <class V>
  RecordDescription& optional(Key key, std::optional<V> T::*member) {
    return add(std::move(key), member, Presence::kOptional, codec_reader<std::optional<V>>(), std::nullopt);
  }

  template <class V>
  RecordDescription& defaulted(Key key, V T::*member, std::type_identity_t<V> fallback = V{}) {
    return add(std::move(key), member, Presence::kDefaulted, codec_reader<V>(), std::move(fallback));
  }

  // A field read by a reader of its own; it is written like its type.
  template <class V>
  RecordDescription& field(Key key, V T::*member, Presence presence, std::type_identity_t<ValueReader<V>> reader,
                           std::type_identity_t<V> fallback = V{}) {
    return add(std::move(key), member, presence, std::move(reader), std::move(fallback));
  }

  // Unknown keys fail with the unknown-field error instead of being skipped.
  RecordDescription& closed() {
    closed_ = true;
    return *this;
  }

  // The last field added is left out of written JSON when it holds none (instead of null).
  RecordDescription& omit_when_absent() {
    fields_.back().write_rule = WriteRule::kOmitWhenAbsent;
    return *this;
  }

  // The last field added is left out of written JSON when it is empty (a text, list or map, or a flag
  // that is false).
  RecordDescription& omit_when_empty() {
    fields_.back().write_rule = WriteRule::kOmitWhenEmpty;
    return *this;
  }

  // The last offer is explained by `text`.
  RecordDescription& explained(std::string text) {
    last_offer().explanation = std::move(text);
    return *this;
  }

  // The last offer (a list) holds `min` to `max` items (no most when `max` is none).
  RecordDescription& items_between(std::uint64_t min, std::optional<std::uint64_t> max) {
    last_offer().min_items = min;
    last_offer().max_items = max;
    return *this;
  }

  // The last offer lists its field as required, while reading keeps its presence.
  RecordDescription& offered_required() {
    last_offer().required = true;
    return *this;
  }

  // The last offer shows its field as the type `V` instead of the member's own.
  template <class V>
  RecordDescription& offered_as() {
    last_offer().value_schema = [] { return ValueSchema<V>::schema(); };
    return *this;
  }

  // The last offer shows its field as a text that is one of `words`.
  RecordDescription& offered_enum(std::vector<std::string> words) {
    last_offer().enum_words = std::move(words);
    return *this;
  }

  // The last field added (or offered-only key) is read only: no schema shows it.
  RecordDescription& not_offered() {
    FieldOffers& offers = last_offers();
    offers.list.clear();
    offers.by_name = true;
    return *this;
  }

  // The last field added (or offered-only key) is shown in the schema named `offer`: the first call
  // takes it out of the record's own schema, each call adds an offer of its own.
  RecordDescription& offered_to(std::string_view offer) {
    FieldOffers& offers = last_offers();
    if (!offers.by_name) offers.list.clear();
    offers.by_name = true;
    offers.list.push_back(offers.of_own_type(std::string(offer)));
    return *this;
  }

  // A key no field reads that schemas show as the type `V`; reading skips it as an unknown key.
  template <class V>
  RecordDescription& offered_only(std::string key) {
    OfferedOnly entry;
    entry.key = std::move(key);
    entry.after_fields = fields_.size();
    entry.offered = FieldOffers::of_type<V>();
    offered_only_.push_back(std::move(entry));
    last_is_offered_only_ = true;
    return *this;
  }

  // The record is the data of a variant of an internally tagged enumeration: messages name it
  // "struct variant <Enum>::<Variant>".
  RecordDescription& as_variant_of(std::string_view enum_name, std::string_view variant_name) {
    expecting_ = "struct variant " + std::string(enum_name) + "::" + std::string(variant_name);
    return *this;
  }

  const std::string& name() const { return name_; }
  // "struct <Name>", for the invalid-type error.
  const std::string& expecting() const { return expecting_; }
  // "struct <Name> with <n> elements", for the invalid-length error of the array form.
  std::string length_expecting() const { return with_elements(expecting_, fields_.size()); }
  const std::vector<Field>& fields() const { return fields_; }
  // The keys only schemas show, in declaration order.
  const std::vector<OfferedOnly>& offered_only_keys() const { return offered_only_; }
  bool is_closed() const { return closed_; }
  // The primary keys in declaration order.
  const std::vector<std::string>& keys() const { return keys_; }

  // The field that `key` fills (its key or one of its aliases, compared exactly), or none.
  std::optional<std::size_t> field_for_key(std::string_view key) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].key == key) return i;
      for (const auto& alias : fields_[i].aliases) {
        if (alias == key) return i;
      }
    }
    return std::nullopt;
  }

 private:
  template <class V>
  static ValueReader<V> codec_reader() {
    return [](Deserializer& from, V& out) { return Codec<V>::read(from, out); };
  }

  template <class V, class D>
  RecordDescription& add(Key key, V T::*member, Presence presence, ValueReader<V> reader, D fallback) {
    Field field;
    field.key = key.name;
    field.aliases = std::move(key.aliases);
    field.presence = presence;
    field.read = [member, reader = std::move(reader)](Deserializer& from, T& record) {
      return reader(from, record.*member);
    };
    field.fill_default = [member, fallback = V(std::move(fallback))](T& record) { record.*member = fallback; };
    field.absent = [member](const T& record) { return detail::value_absent(record.*member); };
    field.empty = [member](const T& record) { return detail::value_empty(record.*member); };
    field.write = [member](JsonWriter& writer, const T& record) { Codec<V>::write(writer, record.*member); };
    field.to_value = [member](const T& record) { return Codec<V>::to_value(record.*member); };
    field.offered = FieldOffers::of_type<V>();
    keys_.push_back(field.key);
    fields_.push_back(std::move(field));
    last_is_offered_only_ = false;
    return *this;
  }

  FieldOffers& last_offers() { return last_is_offered_only_ ? offered_only_.back().offered : fields_.back().offered; }

  FieldOffer& last_offer() {
    FieldOffers& offers = last_offers();
    if (offers.list.empty()) throw std::logic_error("record " + name_ + ": an offer is told of a key no schema shows");
    return offers.list.back();
  }

  std::string name_;
  std::string expecting_;
  std::vector<Field> fields_;
  std::vector<std::string> keys_;
  std::vector<OfferedOnly> offered_only_;
  bool last_is_offered_only_ = false;
  bool closed_ = false;
};

// An enumeration without data, written as the text of its value.
template <class E>
class EnumDescription {
 public:
  EnumDescription(std::string name, std::vector<std::pair<E, std::string>> variants)
      : name_(std::move(name)), variants_(std::move(variants)) {
    for (const auto& variant : variants_) words_.push_back(variant.second);
  }

  const std::string& name() const { return name_; }
  // The written forms in declaration order.
  const std::vector<std::string>& words() const { return words_; }
  E value_at(std::size_t index) const { return variants_[index].first; }
  const std::string& word_of(E value) const {
    for (const auto& variant : variants_) {
      if (variant.first == value) return variant.second;
    }
    return words_.front();
  }

 private:
  std::string name_;
  std::vector<std::pair<E, std::string>> variants_;
  std::vector<std::string> words_;
};

// An enumeration whose variants carry fields, tagged inside the object: {"kind": "<word>", ...}.
// `V` is a std::variant of the variants' records. The array form is [<word>, <fields...>].
template <class V>
class TaggedEnumDescription {
 public:
  struct Variant {
    std::string word;
    std::function<bool(const V&)> holds;
    std::function<ReadStatus(const BufferedEntries&, V&)> read_entries;
    std::function<ReadStatus(const BufferedElements&, V&)> read_elements;
    std::function<void(JsonWriter&, const V&)> write_fields;
    std::function<void(Json&, const V&)> fill_value;
  };

  TaggedEnumDescription(std::string name, std::string tag_key)
      : name_(std::move(name)), tag_key_(std::move(tag_key)), expecting_("internally tagged enum " + name_) {}

  // Adds the variant whose data is the record `Alt` (one of the alternatives of `V`).
  template <class Alt>
  TaggedEnumDescription& variant(std::string word, const RecordDescription<Alt>& fields);

  const std::string& name() const { return name_; }
  const std::string& tag_key() const { return tag_key_; }
  // "internally tagged enum <Name>".
  const std::string& expecting() const { return expecting_; }
  const std::vector<std::string>& words() const { return words_; }
  const std::vector<Variant>& variants() const { return variants_; }

 private:
  std::string name_;
  std::string tag_key_;
  std::string expecting_;
  std::vector<std::string> words_;
  std::vector<Variant> variants_;
};

}  // namespace quorvex::records
