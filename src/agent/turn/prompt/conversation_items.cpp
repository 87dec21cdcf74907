#include "agent/turn/prompt/conversation_items.h"

#include <map>
#include <string_view>

namespace quorvex::turn {
namespace {

// A copy of the member, or null when it is missing.
Json member_or_null(const Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? Json() : *found;
}

void copy_created_at(const Json& event, Json& item) {
  if (auto created = event.find("createdAt"); created != event.end()) item["createdAt"] = *created;
}

// `toolCallId` when present, else `id`; the empty text when that is not a string.
std::string call_key(const Json& event) {
  auto key = event.find("toolCallId");
  if (key == event.end()) key = event.find("id");
  return key != event.end() && key->is_string() ? key->get<std::string>() : "";
}

Json message_item(const Json& event, std::string_view type) {
  Json item = {{"id", member_or_null(event, "id")},
               {"type", type},
               {"content", member_or_null(event, "content")},
               {"metadata", member_or_null(event, "metadata")}};
  copy_created_at(event, item);
  return item;
}

Json call_item(const Json& event, const std::string& key) {
  auto status = event.find("status");
  Json item = {{"id", key},
               {"type", "tool"},
               {"name", member_or_null(event, "name")},
               {"args", member_or_null(event, "args")},
               {"status", status == event.end() ? Json("running") : *status},
               {"metadata", member_or_null(event, "metadata")}};
  copy_created_at(event, item);
  return item;
}

Json result_fields(const Json& event, const std::string& key) {
  auto status = event.find("status");
  Json chosen = status != event.end() && status->is_string() ? *status
                : event.contains("error")                    ? Json("error")
                                                             : Json("done");
  return {{"id", key},
          {"type", "tool"},
          {"name", member_or_null(event, "name")},
          {"status", std::move(chosen)},
          {"result", member_or_null(event, "result")},
          {"error", member_or_null(event, "error")},
          {"observation", member_or_null(event, "observation")},
          {"metadata", member_or_null(event, "metadata")}};
}

}  // namespace

Json render_conversation(const Json& turn) {
  Json items = Json::array();
  if (!turn.is_object()) return items;
  auto events = turn.find("rawEvents");
  if (events == turn.end() || !events->is_array()) return items;

  std::map<std::string, std::size_t> tool_items;
  for (const Json& event : *events) {
    if (!event.is_object()) continue;
    auto type_member = event.find("type");
    if (type_member == event.end() || !type_member->is_string()) continue;
    const std::string& type = type_member->get_ref<const std::string&>();
    if (type == "system") {
      items.push_back(message_item(event, "system"));
    } else if (type == "message") {
      auto role = event.find("role");
      if (role != event.end() && role->is_string() && role->get_ref<const std::string&>() == "assistant") {
        items.push_back(message_item(event, "text"));
      }
    } else if (type == "tool_call") {
      const std::string key = call_key(event);
      tool_items[key] = items.size();
      items.push_back(call_item(event, key));
    } else if (type == "tool_result") {
      const std::string key = call_key(event);
      Json fields = result_fields(event, key);
      if (auto known = tool_items.find(key); known != tool_items.end()) {
        Json& item = items[known->second];
        for (auto field = fields.begin(); field != fields.end(); ++field) item[field.key()] = field.value();
        if (!item.contains("createdAt")) copy_created_at(event, item);
      } else {
        copy_created_at(event, fields);
        tool_items[key] = items.size();
        items.push_back(std::move(fields));
      }
    }
  }
  return items;
}

std::vector<std::string> read_image_refs(const Json& images) {
  std::vector<std::string> refs;
  if (!images.is_array()) return refs;
  for (const Json& image : images) {
    if (image.is_string()) {
      if (!image.get_ref<const std::string&>().empty()) refs.push_back(image.get<std::string>());
      continue;
    }
    if (!image.is_object()) continue;
    for (const char* key : {"url", "dataUrl", "src"}) {
      auto found = image.find(key);
      if (found == image.end()) continue;
      if (found->is_string() && !found->get_ref<const std::string&>().empty()) {
        refs.push_back(found->get<std::string>());
      }
      break;
    }
  }
  return refs;
}

}  // namespace quorvex::turn
