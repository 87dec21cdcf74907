#include "agent/turn/prompt/conversation_items.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "records/description.h"
#include "records/loose_readers.h"
#include "records/record_json.h"

namespace quorvex::turn {
namespace {

// One raw event of a stored turn, as much of it as its conversation item shows; a member the item copies
// is null when the event lacks it.
struct StoredEventFields {
  Json args;
  Json content;
  std::optional<Json> created_at;  // present, null included
  std::optional<Json> error;       // present, null included
  Json id;
  Json metadata;
  Json name;
  Json observation;
  Json result;
  std::optional<std::string> role;
  std::optional<Json> status;                // present, null included
  std::optional<std::string> tool_call_id;   // present: its text, or "" when it is no text
  std::optional<std::string> type;
};

const records::RecordDescription<StoredEventFields>& describe(records::Tag<StoredEventFields>) {
  using R = StoredEventFields;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StoredEventFields")
          .defaulted("args", &R::args)
          .defaulted("content", &R::content)
          .field("createdAt", &R::created_at, Presence::kDefaulted, records::read_value_when_present)
          .field("error", &R::error, Presence::kDefaulted, records::read_value_when_present)
          .defaulted("id", &R::id)
          .defaulted("metadata", &R::metadata)
          .defaulted("name", &R::name)
          .defaulted("observation", &R::observation)
          .defaulted("result", &R::result)
          .field("role", &R::role, Presence::kDefaulted, records::read_text_when_text)
          .field("status", &R::status, Presence::kDefaulted, records::read_value_when_present)
          .field("toolCallId", &R::tool_call_id, Presence::kDefaulted, records::read_text_or_empty_when_present)
          .field("type", &R::type, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

struct StoredTurnEvents {
  std::vector<StoredEventFields> raw_events;
};

const records::RecordDescription<StoredTurnEvents>& describe(records::Tag<StoredTurnEvents>) {
  using R = StoredTurnEvents;
  static const auto description =
      records::RecordDescription<R>("StoredTurnEvents")
          .field("rawEvents", &R::raw_events, records::Presence::kDefaulted,
                 records::read_records_of_list<StoredEventFields>);
  return description;
}

// One item the window shows: a message ("system", "text") or a tool call with what its results said.
struct ConversationItem {
  Json id;
  std::string type;
  std::optional<Json> content;
  std::optional<Json> name;
  std::optional<Json> args;
  std::optional<Json> status;
  std::optional<Json> result;
  std::optional<Json> error;
  std::optional<Json> observation;
  Json metadata;
  std::optional<Json> created_at;
};

const records::RecordDescription<ConversationItem>& describe(records::Tag<ConversationItem>) {
  using R = ConversationItem;
  static const auto description = records::RecordDescription<R>("ConversationItem")
                                      .required("id", &R::id)
                                      .required("type", &R::type)
                                      .optional("content", &R::content)
                                      .omit_when_absent()
                                      .optional("name", &R::name)
                                      .omit_when_absent()
                                      .optional("args", &R::args)
                                      .omit_when_absent()
                                      .optional("status", &R::status)
                                      .omit_when_absent()
                                      .optional("result", &R::result)
                                      .omit_when_absent()
                                      .optional("error", &R::error)
                                      .omit_when_absent()
                                      .optional("observation", &R::observation)
                                      .omit_when_absent()
                                      .required("metadata", &R::metadata)
                                      .optional("createdAt", &R::created_at)
                                      .omit_when_absent();
  return description;
}

// `toolCallId` when present, else `id`; the empty text when that is not a string.
std::string call_key(const StoredEventFields& event) {
  if (event.tool_call_id) return *event.tool_call_id;
  return event.id.is_string() ? event.id.get<std::string>() : std::string();
}

ConversationItem message_item(StoredEventFields&& event, std::string type) {
  ConversationItem item;
  item.id = std::move(event.id);
  item.type = std::move(type);
  item.content = std::move(event.content);
  item.metadata = std::move(event.metadata);
  item.created_at = std::move(event.created_at);
  return item;
}

ConversationItem call_item(StoredEventFields&& event, std::string key) {
  ConversationItem item;
  item.id = std::move(key);
  item.type = "tool";
  item.name = std::move(event.name);
  item.args = std::move(event.args);
  item.status = event.status ? std::move(*event.status) : Json("running");
  item.metadata = std::move(event.metadata);
  item.created_at = std::move(event.created_at);
  return item;
}

// What a result says of its call, merged into the call's item (or an item of its own): its name, status,
// result, error, observation and metadata; the item's first createdAt stays.
void merge_result(StoredEventFields&& event, ConversationItem& item) {
  item.type = "tool";
  item.name = std::move(event.name);
  if (event.status && event.status->is_string()) {
    item.status = std::move(*event.status);
  } else {
    item.status = Json(event.error ? "error" : "done");
  }
  item.result = std::move(event.result);
  item.error = event.error ? std::move(*event.error) : Json();
  item.observation = std::move(event.observation);
  item.metadata = std::move(event.metadata);
  if (!item.created_at) item.created_at = std::move(event.created_at);
}

}  // namespace

Json render_conversation(const Json& turn) {
  if (!turn.is_object()) return Json::array();
  Result<StoredTurnEvents> read = records::read_from_value<StoredTurnEvents>(turn);
  if (!read.ok()) return Json::array();

  std::vector<ConversationItem> items;
  std::map<std::string, std::size_t> tool_items;
  for (StoredEventFields& event : read.value().raw_events) {
    if (!event.type) continue;
    const std::string& type = *event.type;
    if (type == "system") {
      items.push_back(message_item(std::move(event), "system"));
    } else if (type == "message") {
      if (event.role == "assistant") items.push_back(message_item(std::move(event), "text"));
    } else if (type == "tool_call") {
      std::string key = call_key(event);
      tool_items[key] = items.size();
      items.push_back(call_item(std::move(event), std::move(key)));
    } else if (type == "tool_result") {
      std::string key = call_key(event);
      if (auto known = tool_items.find(key); known != tool_items.end()) {
        merge_result(std::move(event), items[known->second]);
      } else {
        ConversationItem item;
        item.id = key;
        merge_result(std::move(event), item);
        tool_items[key] = items.size();
        items.push_back(std::move(item));
      }
    }
  }
  return records::to_json_value(items);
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
