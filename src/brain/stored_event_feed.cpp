#include "brain/stored_event_feed.h"

#include <optional>
#include <string>

#include "brain/feed_values.h"
#include "brain/raw_events.h"
#include "brain/store_helpers.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

// The string member trimmed; "" when missing or not a string.
std::string trimmed_string(const Json& object, const char* key) {
  const Json* value = json_member(object, key);
  if (value == nullptr || !value->is_string()) return "";
  return trimmed(value->get_ref<const std::string&>());
}

bool is_feed_event_type(std::string_view type) {
  return type == "system" || type == "message" || type == "tool_call" || type == "tool_result";
}

// Not null, and when a string, not blank.
bool has_outcome_text(const Json* value) {
  if (value == nullptr || value->is_null()) return false;
  return !value->is_string() || !trim_white_space(value->get_ref<const std::string&>()).empty();
}

bool is_present(const Json* value) { return value != nullptr && !value->is_null(); }

// The items moved into their list: a braced list would copy each item (and its call's arguments) once more.
template <class... Items>
std::vector<Json> items_of(Items... items) {
  std::vector<Json> list;
  list.reserve(sizeof...(items));
  (list.push_back(std::move(items)), ...);
  return list;
}

std::optional<Json> optional_member(const Json& object, const char* key) {
  const Json* value = json_member(object, key);
  if (value == nullptr) return std::nullopt;
  return *value;
}

}  // namespace

std::vector<Json> tool_event_feed_item(const Json& event, std::string_view fallback_created_at) {
  const std::string type = trimmed_string(event, "type");
  if (is_feed_event_type(type)) {
    const bool legacy_tool_message =
        type == "message" && trimmed_string(event, "role").empty() && !trimmed_string(event, "name").empty();
    if (!legacy_tool_message) return items_of(Json(event));
  }

  // A runtime tool event. A blank `id` falls back to `toolCallId`, so an event
  // that names its call is never dropped for a blank own id.
  std::string id = non_blank_trimmed(json_member(event, "id")).value_or("");
  if (id.empty()) id = non_blank_trimmed(json_member(event, "toolCallId")).value_or("");
  if (id.empty()) return {};

  const std::string created_at =
      non_blank_trimmed(json_member(event, "createdAt")).value_or(std::string(fallback_created_at));
  const Json* name_value = json_member(event, "name");
  const std::string name =
      name_value != nullptr && name_value->is_string() ? name_value->get<std::string>() : "";
  const Json* status_value = json_member(event, "status");
  const std::string status =
      status_value != nullptr && status_value->is_string() ? status_value->get<std::string>() : "running";
  const Json* args = json_member(event, "args");

  Json call = Json::object();
  call["id"] = id;
  call["type"] = "tool_call";
  call["toolCallId"] = id;
  call["name"] = name;
  call["args"] = args != nullptr ? *args : Json::object();
  call["status"] = status;
  call["createdAt"] = created_at;
  carry_event_label_and_wire_kind(event, call);

  const bool finished = status != "running" || is_present(json_member(event, "result")) ||
                        has_outcome_text(json_member(event, "displayResult")) ||
                        has_outcome_text(json_member(event, "error")) ||
                        is_present(json_member(event, "observation"));
  if (!finished) return items_of(std::move(call));

  Json result = Json::object();
  result["id"] = id + ":result";
  result["type"] = "tool_result";
  result["toolCallId"] = id;
  result["name"] = name;
  result["status"] = status;
  result["createdAt"] = created_at;
  for (const char* key : {"result", "displayResult", "error"}) {
    if (auto text = feed_display_text(optional_member(event, key))) result[key] = *text;
  }
  if (const Json* observation = json_member(event, "observation"); is_present(observation)) {
    result["observation"] = *observation;
  }
  carry_event_label_and_wire_kind(event, result);
  return items_of(std::move(call), std::move(result));
}

void lift_event_label_fields(Json& event) {
  if (!event.is_object()) return;
  const Json* metadata = json_member(event, "metadata");
  if (metadata == nullptr || !metadata->is_object()) return;
  for (const char* key : {"label", "wireKind"}) {
    auto lifted = non_blank_trimmed(json_member(*metadata, key));
    if (lifted && !non_blank_trimmed(json_member(event, key))) event[key] = *lifted;
  }
}

}  // namespace quorvex::brain
