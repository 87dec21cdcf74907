#include "agent/receipts/reseating/tool_argument_compaction.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/description.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {
namespace {

// An edit item as far as its file goes: its `path` when a text.
struct EditItemPath {
  std::optional<std::string> path;
};

const records::RecordDescription<EditItemPath>& describe(records::Tag<EditItemPath>) {
  static const auto description =
      records::RecordDescription<EditItemPath>("EditItemPath")
          .field("path", &EditItemPath::path, records::Presence::kDefaulted, records::read_text_when_text);
  return description;
}

// The object items of a list, each read as `T`; none for a value that is no list.
template <class T>
records::ReadStatus read_records_when_list(records::Deserializer& from, std::optional<std::vector<T>>& out) {
  out.reset();
  records::Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind == records::Scalar::Kind::kObject) return from.skip();
  if (found.kind != records::Scalar::Kind::kArray) return {};
  std::vector<T> items;
  RECORDS_TRY(records::read_records_of_list(from, items));
  out = std::move(items);
  return {};
}

// The files an action's `arguments` name: its `edits` when a list, its `path` when a text.
struct ActionArgumentFiles {
  std::optional<std::vector<EditItemPath>> edits;
  std::optional<std::string> path;
};

const records::RecordDescription<ActionArgumentFiles>& describe(records::Tag<ActionArgumentFiles>) {
  using R = ActionArgumentFiles;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ActionArgumentFiles")
          .field("edits", &R::edits, Presence::kDefaulted, read_records_when_list<EditItemPath>)
          .field("path", &R::path, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

// The files an action names: its `edits` when a list, its `arguments` when an object, its `path` when a
// text.
struct ActionFiles {
  std::optional<std::vector<EditItemPath>> edits;
  std::optional<ActionArgumentFiles> arguments;
  std::optional<std::string> path;
};

const records::RecordDescription<ActionFiles>& describe(records::Tag<ActionFiles>) {
  using R = ActionFiles;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ActionFiles")
          .field("edits", &R::edits, Presence::kDefaulted, read_records_when_list<EditItemPath>)
          .field("arguments", &R::arguments, Presence::kDefaulted, records::read_record_or_none<ActionArgumentFiles>)
          .field("path", &R::path, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

bool any_edit_listed(const std::vector<EditItemPath>& edits, const std::vector<std::string>& paths) {
  return std::any_of(edits.begin(), edits.end(), [&](const EditItemPath& item) {
    return item.path && path_list_contains(*item.path, paths);
  });
}

bool item_path_listed(const Json& item, const std::vector<std::string>& paths) {
  const auto read = records::read_loose_record<EditItemPath>(item);
  return read.path && path_list_contains(*read.path, paths);
}

Json* member(Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// True when the action names a path in the list (through its `edits`, its `arguments`' `edits` or `path`,
// or its own `path`), or names no file at all.
bool action_touches_paths(const Json& action, const std::vector<std::string>& paths) {
  if (!action.is_object()) return true;
  const auto files = records::read_loose_record<ActionFiles>(action);
  if (files.edits) return any_edit_listed(*files.edits, paths);
  if (files.arguments) {
    if (files.arguments->edits) return any_edit_listed(*files.arguments->edits, paths);
    if (files.arguments->path) return path_list_contains(*files.arguments->path, paths);
  }
  if (files.path) return path_list_contains(*files.path, paths);
  return true;
}

void prune_tool_arguments(Json& value, const std::vector<std::string>& paths) {
  if (value.is_array()) {
    for (Json& item : value) prune_tool_arguments(item, paths);
    return;
  }
  if (!value.is_object()) return;
  if (Json* edits = member(value, "edits"); edits && edits->is_array()) {
    Json kept = Json::array();
    for (Json& item : *edits) {
      if (item_path_listed(item, paths)) kept.push_back(std::move(item));
    }
    *edits = std::move(kept);
  }
  if (Json* arguments = member(value, "arguments")) prune_tool_arguments(*arguments, paths);
  if (Json* actions = member(value, "actions"); actions && actions->is_array()) {
    Json kept = Json::array();
    for (Json& action : *actions) {
      prune_tool_arguments(action, paths);
      if (action_touches_paths(action, paths)) kept.push_back(std::move(action));
    }
    *actions = std::move(kept);
  }
  if (Json* payloads = member(value, "payloads")) prune_tool_arguments(*payloads, paths);
}

}  // namespace

std::string compact_tool_arguments(std::string_view argument_text, const std::vector<std::string>& paths) {
  const std::string_view text = trim_white_space(argument_text);
  if (text.empty()) return std::string(argument_text);
  auto parsed = parse_json(text);
  if (!parsed.ok()) return std::string(argument_text);
  Json value = std::move(*parsed);
  prune_tool_arguments(value, paths);
  auto compact = to_json_text(value);
  return compact.ok() ? *compact : std::string(argument_text);
}

}  // namespace quorvex::tools
