#include "agent/catalogue/schema_shapes.h"

#include <string>
#include <utility>

namespace quorvex::tools {
namespace {

void put_limits(Json& schema, const ItemLimits& limits) {
  if (limits.min_items) schema["minItems"] = *limits.min_items;
  if (limits.max_items) schema["maxItems"] = *limits.max_items;
}

}  // namespace

Json typed_property(std::string_view type, std::string_view description) {
  Json property = Json::object();
  property["type"] = std::string(type);
  property["description"] = std::string(description);
  return property;
}

Json string_property(std::string_view description) { return typed_property("string", description); }

Json enum_property(std::string_view description, std::initializer_list<std::string_view> values) {
  Json property = string_property(description);
  Json listed = Json::array();
  for (std::string_view value : values) listed.push_back(std::string(value));
  property["enum"] = std::move(listed);
  return property;
}

Json free_object_property(std::string_view description) {
  Json property = typed_property("object", description);
  property["additionalProperties"] = true;
  return property;
}

Json string_array_property(std::string_view description, ItemLimits limits) {
  Json property = typed_property("array", description);
  property["items"] = Json{{"type", "string"}};
  put_limits(property, limits);
  return property;
}

Json object_array_property(std::string_view description, Json item_schema, ItemLimits limits) {
  Json property = typed_property("array", description);
  property["items"] = std::move(item_schema);
  put_limits(property, limits);
  return property;
}

Json object_schema(Json properties, std::initializer_list<std::string_view> required) {
  Json schema = Json::object();
  schema["type"] = "object";
  schema["additionalProperties"] = false;
  schema["properties"] = properties.is_null() ? Json::object() : std::move(properties);
  if (required.size() > 0) {
    Json names = Json::array();
    for (std::string_view name : required) names.push_back(std::string(name));
    schema["required"] = std::move(names);
  }
  return schema;
}

}  // namespace quorvex::tools
