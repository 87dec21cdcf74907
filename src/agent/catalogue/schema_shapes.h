#pragma once
// The building blocks every agent tool argument schema is made of. Objects are `Json`, so their members
// serialise in byte order of the keys whatever order they are added in; limits are unsigned numbers.
// No block writes a `default`: defaults and ranges live in the description texts.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "support/json.h"

namespace quorvex::tools {

// One property of the given JSON type ("string", "boolean", "integer", "number") with its description.
Json typed_property(std::string_view type, std::string_view description);
Json string_property(std::string_view description);
// A string property whose value is one of `values`, kept in the given order.
Json enum_property(std::string_view description, std::initializer_list<std::string_view> values);
// A free-form object: `additionalProperties` true, no `properties`.
Json free_object_property(std::string_view description);

struct ItemLimits {
  std::optional<std::uint64_t> min_items;
  std::optional<std::uint64_t> max_items;
};
// An array of strings; its `items` is {"type": "string"} and nothing else.
Json string_array_property(std::string_view description, ItemLimits limits = {});
// An array whose items follow `item_schema` (an object schema of the top-level shape).
Json object_array_property(std::string_view description, Json item_schema, ItemLimits limits = {});

// An object schema of the top-level shape: `type` "object", `additionalProperties` false, `properties`
// (empty when there are none) and `required` in the given order, left out when nothing is required.
Json object_schema(Json properties, std::initializer_list<std::string_view> required);

}  // namespace quorvex::tools
