#pragma once
// The JSON schema of a described record, as tool arguments are offered to a model:
//
//   record      {"type": "object", "additionalProperties": false, "properties": {...},
//               "required": [...]}: a property per field under its key (aliases are not offered),
//               "required" the required fields (and those offered as required) in declaration
//               order, left out when there are none
//   field       its type's schema (or the type or words it is offered as), "description" its
//               explanation when it has one, and for a list "minItems" / "maxItems" when the
//               description bounds it; a field not offered is left out, a key only offered is
//               shown like a field
//   named offer json_schema(description, "<offer>"): the same of the fields offered to it
//   string, bool, integers, double    "string", "boolean", "integer", "number"
//   optional    the inner type's schema (absence is told by "required")
//   vector      {"type": "array", "items": <the element's schema>}
//   map         {"type": "object", "additionalProperties": <the value's schema>}, or true for a map of
//               any JSON values
//   enumeration {"type": "string", "enum": [<words in declaration order>]}
//   Json        {} (any value)
//   a record holding itself (at any depth): {"$anchor": "<Name>", ...} where it is first written,
//               {"$ref": "#<Name>"} at each place inside it, or later in the schema, that holds it again
//
// Schemas are `Json`, so their members are written in byte order of the keys. No schema says a
// default: what an absent field means belongs in its explanation.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "records/codec.h"
#include "support/json.h"

namespace quorvex::records {

namespace detail {

inline Json typed_schema(const char* type) {
  Json schema = Json::object();
  schema["type"] = type;
  return schema;
}

// One field's property as `offer` shows it.
inline Json offered_property(const FieldOffer& offer) {
  Json property = detail::typed_schema("string");
  if (offer.enum_words.empty()) {
    property = offer.value_schema();
  } else {
    Json words = Json::array();
    for (const std::string& word : offer.enum_words) words.push_back(word);
    property["enum"] = std::move(words);
  }
  if (!offer.explanation.empty()) property["description"] = offer.explanation;
  if (offer.min_items) property["minItems"] = *offer.min_items;
  if (offer.max_items) property["maxItems"] = *offer.max_items;
  return property;
}

// The records whose own schemas are being written on this thread, innermost last, and whether a field
// inside referred back to each.
struct RecordInWriting {
  const void* description;
  bool referred = false;
};

inline std::vector<RecordInWriting>& records_in_writing() {
  thread_local std::vector<RecordInWriting> writing;
  return writing;
}

// The records anchored so far in the schema being written (until its outermost record is written).
inline std::vector<const void*>& records_anchored() {
  thread_local std::vector<const void*> anchored;
  return anchored;
}

template <class T>
Json fields_schema(const RecordDescription<T>& description, std::string_view offer);

}  // namespace detail

// The schema of a record from its description: its own schema, or with `offer` the schema of that
// name (the fields offered to it). A record that holds itself (a node with child nodes) is written
// once, anchored under its name ("$anchor"); each place inside it that holds it again, and each later
// place of the same schema, is {"$ref": "#<Name>"}.
template <class T>
Json json_schema(const RecordDescription<T>& description, std::string_view offer = {}) {
  if (!offer.empty()) return detail::fields_schema(description, offer);
  auto& writing = detail::records_in_writing();
  auto& anchored = detail::records_anchored();
  const auto reference = [&description] {
    Json out = Json::object();
    out["$ref"] = "#" + description.name();
    return out;
  };
  for (detail::RecordInWriting& each : writing) {
    if (each.description != &description) continue;
    each.referred = true;
    return reference();
  }
  // A second place of the same schema that holds the record refers to where it was anchored.
  if (std::find(anchored.begin(), anchored.end(), &description) != anchored.end()) return reference();
  writing.push_back({&description});
  struct Leave {
    std::vector<detail::RecordInWriting>& writing;
    std::vector<const void*>& anchored;
    ~Leave() {
      writing.pop_back();
      if (writing.empty()) anchored.clear();
    }
  };
  Json schema;
  {
    Leave leave{writing, anchored};
    schema = detail::fields_schema(description, offer);
    if (writing.back().referred) {
      schema["$anchor"] = description.name();
      if (writing.size() > 1) anchored.push_back(&description);
    }
  }
  return schema;
}

template <class T>
Json detail::fields_schema(const RecordDescription<T>& description, std::string_view offer) {
  Json properties = Json::object();
  Json required = Json::array();
  const auto add = [&](const std::string& key, const FieldOffer* shown, bool read_as_required) {
    if (shown == nullptr) return;
    properties[key] = detail::offered_property(*shown);
    if (read_as_required || shown->required) required.push_back(key);
  };
  const auto& fields = description.fields();
  const auto& extra = description.offered_only_keys();
  std::size_t next_extra = 0;
  for (std::size_t i = 0; i <= fields.size(); ++i) {
    for (; next_extra < extra.size() && extra[next_extra].after_fields == i; ++next_extra) {
      add(extra[next_extra].key, extra[next_extra].offered.in(offer), false);
    }
    if (i == fields.size()) break;
    add(fields[i].key, fields[i].offered.in(offer), fields[i].presence == Presence::kRequired);
  }
  Json schema = detail::typed_schema("object");
  schema["additionalProperties"] = false;
  schema["properties"] = std::move(properties);
  if (!required.empty()) schema["required"] = std::move(required);
  return schema;
}

// The name of a schema a record offers, as a template argument: offered_schema<BrowserInput, "x">.
template <std::size_t N>
struct OfferName {
  constexpr OfferName(const char (&name)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
  char text[N] = {};
};

// The schema named `Offer` of the record `T`, as a function a tool declaration points to.
template <class T, OfferName Offer>
Json offered_schema() {
  return json_schema(describe(Tag<T>{}), Offer.view());
}

// Any type without a schema of its own takes any value.
template <class V, class Enable>
struct ValueSchema {
  static Json schema() { return Json::object(); }
};

template <>
struct ValueSchema<std::string> {
  static Json schema() { return detail::typed_schema("string"); }
};

template <>
struct ValueSchema<bool> {
  static Json schema() { return detail::typed_schema("boolean"); }
};

template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>)
struct ValueSchema<I> {
  static Json schema() { return detail::typed_schema("integer"); }
};

template <>
struct ValueSchema<double> {
  static Json schema() { return detail::typed_schema("number"); }
};

template <class V>
struct ValueSchema<std::optional<V>> {
  static Json schema() { return ValueSchema<V>::schema(); }
};

template <class V>
struct ValueSchema<std::vector<V>> {
  static Json schema() {
    Json schema = detail::typed_schema("array");
    schema["items"] = ValueSchema<V>::schema();
    return schema;
  }
};

template <class V>
struct ValueSchema<std::map<std::string, V>> {
  static Json schema() {
    Json schema = detail::typed_schema("object");
    if constexpr (std::is_same_v<V, Json>) {
      schema["additionalProperties"] = true;
    } else {
      schema["additionalProperties"] = ValueSchema<V>::schema();
    }
    return schema;
  }
};

template <class V>
struct ValueSchema<std::unordered_map<std::string, V>> {
  static Json schema() { return ValueSchema<std::map<std::string, V>>::schema(); }
};

template <DescribedRecord T>
struct ValueSchema<T> {
  static Json schema() { return json_schema(describe(Tag<T>{})); }
};

template <DescribedEnum E>
struct ValueSchema<E> {
  static Json schema() {
    Json schema = detail::typed_schema("string");
    Json words = Json::array();
    for (const std::string& word : describe(Tag<E>{}).words()) words.push_back(word);
    schema["enum"] = std::move(words);
    return schema;
  }
};

}  // namespace quorvex::records
