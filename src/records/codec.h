#pragma once
// Value readers and writers, one per field type, written once against the Deserializer interface
// so the value form and the text form share every rule:
//
//   string      a JSON string as it is (no trimming)                    else expecting "a string"
//   bool        true or false                                           else "a boolean"
//   integers    a JSON integer in range: out of range or negative for   "u8" .. "u64", "i8" .. "i64"
//               an unsigned type is an invalid value; a float (even 3.0) or a numeric string
//               is an invalid type
//   double      any JSON number                                         else "f64"
//   Json        any value, null included
//   optional    null gives none, anything else is read by the inner type (with its expectation)
//   vector      a JSON array, elements in order                         else "a sequence"
//   map         a JSON object, keys in the source's order               else "a map"
//   record      object or array form of its description                 else "struct <Name>"
//   enumeration a string naming a variant, or {"<word>": null}          (value form: "string or
//               map", "map with a single key", "unit"; text form: the JSON layer's "expected value")
//   tagged enum {"kind": "<word>", fields...} or ["<word>", fields...]  else "internally tagged enum
//               <Name>"; a missing tag is the missing-field error for the tag key

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "records/description.h"

namespace quorvex::records {

template <class T>
concept DescribedRecord = requires {
  { describe(Tag<T>{}) } -> std::same_as<const RecordDescription<T>&>;
};

template <class T>
concept DescribedEnum = requires {
  { describe(Tag<T>{}) } -> std::same_as<const EnumDescription<T>&>;
};

template <class T>
concept DescribedTaggedEnum = requires {
  { describe(Tag<T>{}) } -> std::same_as<const TaggedEnumDescription<T>&>;
};

// ---- Records ---------------------------------------------------------------------------------

// Fills a record from an object (keys in the source's order) or an array (fields in declaration
// order). The record is filled in place; callers read into a fresh record and keep it only when
// the whole read succeeded.
template <class T>
class RecordVisitor final : public CompoundVisitor {
 public:
  RecordVisitor(const RecordDescription<T>& description, T& record)
      : description_(description), record_(record), filled_(description.fields().size(), false) {}

  ReadStatus visit_map(MapAccess& map) override {
    const auto& fields = description_.fields();
    for (;;) {
      std::string key;
      bool has_key = false;
      RECORDS_TRY(map.next_key(key, has_key));
      if (!has_key) break;
      const auto index = description_.field_for_key(key);
      if (!index) {
        if (description_.is_closed()) return unknown_field(key, description_.keys());
        RECORDS_TRY(map.skip_value());
        continue;
      }
      // Checked before the value is looked at; also catches a key and its alias in one object.
      if (filled_[*index]) return duplicate_field(fields[*index].key);
      Deserializer* value = nullptr;
      RECORDS_TRY(map.value(value));
      RECORDS_TRY(fields[*index].read(*value, record_));
      filled_[*index] = true;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (filled_[i]) continue;
      if (fields[i].presence == Presence::kRequired) return missing_field(fields[i].key);
      fields[i].fill_default(record_);
    }
    return {};
  }

  ReadStatus visit_seq(SeqAccess& seq) override {
    const auto& fields = description_.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      Deserializer* element = nullptr;
      bool has_element = false;
      RECORDS_TRY(seq.next_element(element, has_element));
      if (has_element) {
        RECORDS_TRY(fields[i].read(*element, record_));
        continue;
      }
      // Only defaulted fields may be left off the end.
      if (fields[i].presence != Presence::kDefaulted) {
        return invalid_length(i, description_.length_expecting());
      }
      fields[i].fill_default(record_);
    }
    return {};
  }

 private:
  const RecordDescription<T>& description_;
  T& record_;
  std::vector<bool> filled_;
};

template <class T>
ReadStatus read_record(const RecordDescription<T>& description, Deserializer& from, T& out) {
  T record{};
  RecordVisitor<T> visitor(description, record);
  RECORDS_TRY(from.compound(Deserializer::Accept::kMapOrSeq, description.expecting(), visitor));
  out = std::move(record);
  return {};
}

template <class T>
bool member_left_out(const typename RecordDescription<T>::Field& field, const T& record) {
  using Rule = typename RecordDescription<T>::WriteRule;
  return (field.write_rule == Rule::kOmitWhenAbsent && field.absent(record)) ||
         (field.write_rule == Rule::kOmitWhenEmpty && field.empty(record));
}

template <class T>
void write_members(const RecordDescription<T>& description, JsonWriter& writer, const T& record) {
  for (const auto& field : description.fields()) {
    if (member_left_out(field, record)) continue;
    writer.key(field.key);
    field.write(writer, record);
  }
}

template <class T>
void fill_members(const RecordDescription<T>& description, Json& object, const T& record) {
  for (const auto& field : description.fields()) {
    if (member_left_out(field, record)) continue;
    object[field.key] = field.to_value(record);
  }
}

template <DescribedRecord T>
struct Codec<T> {
  static ReadStatus read(Deserializer& from, T& out) { return read_record(describe(Tag<T>{}), from, out); }
  static void write(JsonWriter& writer, const T& value) {
    writer.begin_object();
    write_members(describe(Tag<T>{}), writer, value);
    writer.end_object();
  }
  static Json to_value(const T& value) {
    Json object = Json::object();
    fill_members(describe(Tag<T>{}), object, value);
    return object;
  }
};

// ---- Scalars ---------------------------------------------------------------------------------

template <>
struct Codec<std::string> {
  static ReadStatus read(Deserializer& from, std::string& out) {
    Scalar found;
    RECORDS_TRY(from.scalar(found));
    if (found.kind != Scalar::Kind::kString) return from.locate(invalid_type(describe_scalar(found), kExpectString));
    out = std::move(found.text);
    return {};
  }
  static void write(JsonWriter& writer, const std::string& value) { writer.string(value); }
  static Json to_value(const std::string& value) { return value; }
};

template <>
struct Codec<bool> {
  static ReadStatus read(Deserializer& from, bool& out) {
    Scalar found;
    RECORDS_TRY(from.scalar(found));
    if (found.kind != Scalar::Kind::kBoolean) return from.locate(invalid_type(describe_scalar(found), kExpectBoolean));
    out = found.boolean;
    return {};
  }
  static void write(JsonWriter& writer, bool value) { writer.boolean(value); }
  static Json to_value(bool value) { return value; }
};

template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>)
struct Codec<I> {
  // "u32", "i64", ...
  static std::string expecting() {
    return (std::is_signed_v<I> ? "i" : "u") + std::to_string(std::numeric_limits<I>::digits + std::is_signed_v<I>);
  }

  static ReadStatus read(Deserializer& from, I& out) {
    Scalar found;
    RECORDS_TRY(from.scalar(found));
    if (found.kind != Scalar::Kind::kNumber || found.number.kind == Number::Class::kFloat) {
      return from.locate(invalid_type(describe_scalar(found), expecting()));
    }
    if (found.number.kind == Number::Class::kUnsigned) {
      if (found.number.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        return from.locate(invalid_value(describe_number(found.number), expecting()));
      }
      out = static_cast<I>(found.number.unsigned_value);
      return {};
    }
    if constexpr (std::is_signed_v<I>) {
      if (found.number.negative_value >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
        out = static_cast<I>(found.number.negative_value);
        return {};
      }
    }
    return from.locate(invalid_value(describe_number(found.number), expecting()));
  }

  static void write(JsonWriter& writer, I value) {
    if constexpr (std::is_signed_v<I>) {
      writer.signed_integer(value);
    } else {
      writer.unsigned_integer(value);
    }
  }
  static Json to_value(I value) { return value; }
};

template <>
struct Codec<double> {
  static ReadStatus read(Deserializer& from, double& out) {
    Scalar found;
    RECORDS_TRY(from.scalar(found));
    if (found.kind != Scalar::Kind::kNumber) return from.locate(invalid_type(describe_scalar(found), kExpectF64));
    switch (found.number.kind) {
      case Number::Class::kUnsigned: out = static_cast<double>(found.number.unsigned_value); break;
      case Number::Class::kNegative: out = static_cast<double>(found.number.negative_value); break;
      case Number::Class::kFloat: out = found.number.float_value; break;
    }
    return {};
  }
  static void write(JsonWriter& writer, double value) { writer.floating(value); }
  static Json to_value(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }
};

template <>
struct Codec<Json> {
  static ReadStatus read(Deserializer& from, Json& out) { return from.any(out); }
  static void write(JsonWriter& writer, const Json& value) { writer.json(value); }
  static Json to_value(const Json& value) { return value; }
};

// A value kept in its members' own order (a stored record written back as it was stored); read as any value,
// its members then in byte order.
template <>
struct Codec<nlohmann::ordered_json> {
  static ReadStatus read(Deserializer& from, nlohmann::ordered_json& out) {
    Json value;
    RECORDS_TRY(from.any(value));
    out = nlohmann::ordered_json::parse(value.dump());
    return {};
  }
  static void write(JsonWriter& writer, const nlohmann::ordered_json& value) { writer.json(value); }
  static Json to_value(const nlohmann::ordered_json& value) { return Json::parse(value.dump()); }
};

// ---- Containers --------------------------------------------------------------------------------

template <class V>
struct Codec<std::optional<V>> {
  static ReadStatus read(Deserializer& from, std::optional<V>& out) {
    bool was_null = false;
    RECORDS_TRY(from.take_null(was_null));
    if (was_null) {
      out.reset();
      return {};
    }
    V value{};
    RECORDS_TRY(Codec<V>::read(from, value));
    out = std::move(value);
    return {};
  }
  static void write(JsonWriter& writer, const std::optional<V>& value) {
    if (value) {
      Codec<V>::write(writer, *value);
    } else {
      writer.null();
    }
  }
  static Json to_value(const std::optional<V>& value) { return value ? Codec<V>::to_value(*value) : Json(nullptr); }
};

template <class V>
struct Codec<std::vector<V>> {
  class Visitor final : public CompoundVisitor {
   public:
    explicit Visitor(std::vector<V>& out) : out_(out) {}
    ReadStatus visit_seq(SeqAccess& seq) override {
      for (;;) {
        Deserializer* element = nullptr;
        bool has_element = false;
        RECORDS_TRY(seq.next_element(element, has_element));
        if (!has_element) return {};
        V value{};
        RECORDS_TRY(Codec<V>::read(*element, value));
        out_.push_back(std::move(value));
      }
    }
    ReadStatus visit_map(MapAccess&) override { return {}; }  // not offered: arrays only

   private:
    std::vector<V>& out_;
  };

  static ReadStatus read(Deserializer& from, std::vector<V>& out) {
    std::vector<V> values;
    Visitor visitor(values);
    RECORDS_TRY(from.compound(Deserializer::Accept::kSeq, kExpectSequence, visitor));
    out = std::move(values);
    return {};
  }
  static void write(JsonWriter& writer, const std::vector<V>& values) {
    writer.begin_array();
    for (const auto& value : values) Codec<V>::write(writer, value);
    writer.end_array();
  }
  static Json to_value(const std::vector<V>& values) {
    Json array = Json::array();
    for (const auto& value : values) array.push_back(Codec<V>::to_value(value));
    return array;
  }
};

// Maps keyed by text: a repeated key keeps its last value, also in the text form.
template <class M>
struct TextKeyedMapCodec {
  using V = typename M::mapped_type;

  class Visitor final : public CompoundVisitor {
   public:
    explicit Visitor(M& out) : out_(out) {}
    ReadStatus visit_map(MapAccess& map) override {
      for (;;) {
        std::string key;
        bool has_key = false;
        RECORDS_TRY(map.next_key(key, has_key));
        if (!has_key) return {};
        Deserializer* from = nullptr;
        RECORDS_TRY(map.value(from));
        V value{};
        RECORDS_TRY(Codec<V>::read(*from, value));
        out_.insert_or_assign(std::move(key), std::move(value));
      }
    }
    ReadStatus visit_seq(SeqAccess&) override { return {}; }  // not offered: objects only

   private:
    M& out_;
  };

  static ReadStatus read(Deserializer& from, M& out) {
    M values;
    Visitor visitor(values);
    RECORDS_TRY(from.compound(Deserializer::Accept::kMap, kExpectMap, visitor));
    out = std::move(values);
    return {};
  }
  // Written in the map's own order (byte order for std::map, unspecified for a hash map).
  static void write(JsonWriter& writer, const M& values) {
    writer.begin_object();
    for (const auto& [key, value] : values) {
      writer.key(key);
      Codec<V>::write(writer, value);
    }
    writer.end_object();
  }
  static Json to_value(const M& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values) object[key] = Codec<V>::to_value(value);
    return object;
  }
};

template <class V>
struct Codec<std::map<std::string, V>> : TextKeyedMapCodec<std::map<std::string, V>> {};
template <class V>
struct Codec<std::unordered_map<std::string, V>> : TextKeyedMapCodec<std::unordered_map<std::string, V>> {};

// ---- Enumerations ------------------------------------------------------------------------------

template <DescribedEnum E>
struct Codec<E> {
  static ReadStatus read(Deserializer& from, E& out) {
    const auto& description = describe(Tag<E>{});
    std::size_t index = 0;
    RECORDS_TRY(from.unit_variant(description.words(), index));
    out = description.value_at(index);
    return {};
  }
  static void write(JsonWriter& writer, E value) { writer.string(describe(Tag<E>{}).word_of(value)); }
  static Json to_value(E value) { return describe(Tag<E>{}).word_of(value); }
};

// Finds the tag first (the other entries, or the elements after the tag, are set aside), then reads
// the chosen variant's fields from what was set aside.
template <class V>
class TaggedVisitor final : public CompoundVisitor {
 public:
  explicit TaggedVisitor(const TaggedEnumDescription<V>& description) : description_(description) {}

  ReadStatus visit_map(MapAccess& map) override {
    from_map = true;
    bool have_tag = false;
    for (;;) {
      std::string key;
      bool has_key = false;
      RECORDS_TRY(map.next_key(key, has_key));
      if (!has_key) break;
      Deserializer* value = nullptr;
      if (key == description_.tag_key()) {
        if (have_tag) return duplicate_field(description_.tag_key());
        RECORDS_TRY(map.value(value));
        RECORDS_TRY(read_variant_identifier(*value, description_.words(), index));
        have_tag = true;
        continue;
      }
      RECORDS_TRY(map.value(value));
      Json set_aside;
      RECORDS_TRY(value->any(set_aside));
      entries.emplace_back(std::move(key), std::move(set_aside));
    }
    if (!have_tag) return missing_field(description_.tag_key());
    return {};
  }

  ReadStatus visit_seq(SeqAccess& seq) override {
    from_map = false;
    Deserializer* element = nullptr;
    bool has_element = false;
    RECORDS_TRY(seq.next_element(element, has_element));
    if (!has_element) return missing_field(description_.tag_key());
    RECORDS_TRY(read_variant_identifier(*element, description_.words(), index));
    for (;;) {
      RECORDS_TRY(seq.next_element(element, has_element));
      if (!has_element) return {};
      Json set_aside;
      RECORDS_TRY(element->any(set_aside));
      elements.push_back(std::move(set_aside));
    }
  }

  bool from_map = true;
  std::size_t index = 0;
  BufferedEntries entries;
  BufferedElements elements;

 private:
  const TaggedEnumDescription<V>& description_;
};

template <class V>
template <class Alt>
TaggedEnumDescription<V>& TaggedEnumDescription<V>::variant(std::string word, const RecordDescription<Alt>& fields) {
  Variant entry;
  entry.word = word;
  entry.holds = [](const V& value) { return std::holds_alternative<Alt>(value); };
  entry.read_entries = [&fields](const BufferedEntries& entries, V& out) {
    Alt record{};
    RecordVisitor<Alt> visitor(fields, record);
    RECORDS_TRY(visit_buffered_map(entries, visitor));
    out = std::move(record);
    return ReadStatus();
  };
  entry.read_elements = [&fields](const BufferedElements& elements, V& out) {
    Alt record{};
    RecordVisitor<Alt> visitor(fields, record);
    RECORDS_TRY(visit_buffered_seq(elements, visitor));
    out = std::move(record);
    return ReadStatus();
  };
  entry.write_fields = [&fields](JsonWriter& writer, const V& value) {
    write_members(fields, writer, std::get<Alt>(value));
  };
  entry.fill_value = [&fields](Json& object, const V& value) { fill_members(fields, object, std::get<Alt>(value)); };
  words_.push_back(std::move(word));
  variants_.push_back(std::move(entry));
  return *this;
}

template <DescribedTaggedEnum V>
struct Codec<V> {
  static ReadStatus read(Deserializer& from, V& out) {
    const auto& description = describe(Tag<V>{});
    TaggedVisitor<V> visitor(description);
    RECORDS_TRY(from.compound(Deserializer::Accept::kMapOrSeq, description.expecting(), visitor));
    // The variant's fields are read from the set-aside values; in the text form their errors point
    // at the end of the tagged value.
    const auto& variant = description.variants()[visitor.index];
    V value;
    RECORDS_TRY(from.locate(visitor.from_map ? variant.read_entries(visitor.entries, value)
                                             : variant.read_elements(visitor.elements, value)));
    out = std::move(value);
    return {};
  }

  // {"kind": "<word>", then the variant's fields in their order}.
  static void write(JsonWriter& writer, const V& value) {
    const auto& description = describe(Tag<V>{});
    for (const auto& variant : description.variants()) {
      if (!variant.holds(value)) continue;
      writer.begin_object();
      writer.key(description.tag_key());
      writer.string(variant.word);
      variant.write_fields(writer, value);
      writer.end_object();
      return;
    }
    writer.null();
  }

  static Json to_value(const V& value) {
    const auto& description = describe(Tag<V>{});
    for (const auto& variant : description.variants()) {
      if (!variant.holds(value)) continue;
      Json object = Json::object();
      object[description.tag_key()] = variant.word;
      variant.fill_value(object, value);
      return object;
    }
    return nullptr;
  }
};

}  // namespace quorvex::records

// Every type with a codec has its schema where its codec is known.
#include "records/json_schema.h"  // IWYU pragma: export
