#pragma once
// The JSON schema of a described record, as tool arguments are offered to a model:
//
//   record      {"type": "object", "additionalProperties": false, "properties": {...},
//               "required": [...]}: a property per field under its key (aliases are not offered),
//               "required" the required fields (and those offered as required) in declaration
//               order, left out when there are none
//   field       its type's schema, "description" its explanation when it has one, and for a list
//               "minItems" / "maxItems" when the description bounds it
//   string, bool, integers, double    "string", "boolean", "integer", "number"
//   optional    the inner type's schema (absence is told by "required")
//   vector      {"type": "array", "items": <the element's schema>}
//   map         {"type": "object", "additionalProperties": true}
//   enumeration {"type": "string", "enum": [<words in declaration order>]}
//   Json        {} (any value)
//
// Schemas are `Json`, so their members are written in byte order of the keys. No schema says a
// default: what an absent field means belongs in its explanation.

#include <concepts>
#include <map>
#include <optional>
#include <string>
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

}  // namespace detail

// The schema of a record from its description.
template <class T>
Json json_schema(const RecordDescription<T>& description) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const auto& field : description.fields()) {
    Json property = field.value_schema();
    if (!field.explanation.empty()) property["description"] = field.explanation;
    if (field.min_items) property["minItems"] = *field.min_items;
    if (field.max_items) property["maxItems"] = *field.max_items;
    properties[field.key] = std::move(property);
    if (field.presence == Presence::kRequired || field.offered_required) required.push_back(field.key);
  }
  Json schema = detail::typed_schema("object");
  schema["additionalProperties"] = false;
  schema["properties"] = std::move(properties);
  if (!required.empty()) schema["required"] = std::move(required);
  return schema;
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
    schema["additionalProperties"] = true;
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
