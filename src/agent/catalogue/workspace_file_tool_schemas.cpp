#include "agent/catalogue/workspace_file_tool_schemas.h"

#include "agent/catalogue/schema_shapes.h"

namespace quorvex::tools {
namespace {

// The read files tool takes one to this many paths in one call.
constexpr ItemLimits kOneToEight{1, 8};

constexpr const char* kEditPathDescription =
    "Workspace path from the tool result lane. Omit when only one file is seated — architecture targets it.";

}  // namespace

Json workspace_read_files_schema() {
  Json properties = Json::object();
  properties["paths"] =
      string_array_property("Exact workspace-root file paths to read together in this call.", kOneToEight);
  return object_schema(properties, {"paths"});
}

Json files_create_new_schema() {
  Json properties = Json::object();
  properties["path"] =
      string_property("Exact workspace-relative file path, e.g. src/components/ComparePanel.jsx.");
  properties["content"] = string_property("Full content of the new file.");
  return object_schema(properties, {"path", "content"});
}

Json files_make_edits_schema() {
  Json item = Json::object();
  item["path"] = string_property(kEditPathDescription);
  item["exact_text_to_replace"] = string_property("Use the smallest unique span to change.");
  item["replacement_text"] = string_property("Replacement text. Use \"\" to delete the matched span.");
  item["occurrence"] = string_property(
      "Omit when the span is unique. 1-based match index when several matches exist. all = every match.");

  Json properties = Json::object();
  properties["edits"] =
      object_array_property("Edit triples, applied in order. Same keys on every item.",
                            object_schema(item, {"exact_text_to_replace", "replacement_text"}));
  properties["previous_file_reads_no_longer_needed"] = string_array_property(
      "Optional. Prior workspace_read_files paths that this edit makes unnecessary. Architecture drops those "
      "FILE seats on the rewake. Omit or [] to keep them.");
  return object_schema(properties, {"edits"});
}

Json files_prepend_or_append_schema() {
  Json properties = Json::object();
  properties["path"] = string_property(kEditPathDescription);
  properties["exact_text"] = string_property("Exact substring already in that file.");
  properties["text"] = string_property("Text to insert immediately before or after the matched span.");
  properties["prepend_or_append"] = enum_property(
      "prepend = insert before exact_text. append = insert after exact_text.", {"prepend", "append"});
  properties["occurrence"] =
      string_property("Omit when the span is unique. 1-based match index when several matches exist.");
  return object_schema(properties, {"exact_text", "text", "prepend_or_append"});
}

}  // namespace quorvex::tools
