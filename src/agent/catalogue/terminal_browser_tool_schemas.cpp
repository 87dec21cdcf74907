#include "agent/catalogue/terminal_browser_tool_schemas.h"

#include "agent/catalogue/schema_shapes.h"

namespace quorvex::tools {

Json browser_inspect_page_schema() {
  Json properties = Json::object();
  properties["url"] = string_property(
      "http(s)://, file://, localhost, or absolute local path. A file:// or local path opens only inside this "
      "chat's folders.");
  properties["full_page"] =
      typed_property("boolean", "Capture full scrollable page. Defaults to false (viewport).");
  properties["delay_seconds"] =
      typed_property("number", "Optional settle delay before capture (0–10, default 2).");
  return object_schema(properties, {"url"});
}

Json browser_interact_schema() {
  Json properties = Json::object();
  properties["action"] =
      enum_property("click = click the target; type = fill the target with text.", {"click", "type"});
  properties["target"] = string_property("Live [e#] ref like e7, or a CSS selector escape hatch.");
  properties["text"] = string_property("type: text to type into the target. Required for type.");
  properties["submit"] = typed_property("boolean", "type: when true, press Enter after typing.");
  return object_schema(properties, {"action", "target"});
}

Json browser_view_schema() {
  Json properties = Json::object();
  properties["action"] =
      enum_property("scroll = move the viewport; screenshot = capture the tab; wait = sleep for settle.",
                    {"scroll", "screenshot", "wait"});
  properties["amount_px"] = typed_property("integer", "scroll: window scroll delta in pixels (default 600).");
  properties["selector"] =
      string_property("scroll: optional CSS selector to scrollIntoView instead of window scroll.");
  properties["full_page"] =
      typed_property("boolean", "screenshot: capture full scrollable page. Defaults to false.");
  properties["delay_seconds"] =
      typed_property("number", "screenshot: optional settle delay before capture (0–10, default 0).");
  properties["seconds"] = typed_property("number", "wait: seconds to wait (0–10, default 1).");
  return object_schema(properties, {"action"});
}

Json browser_nav_schema() {
  Json properties = Json::object();
  properties["action"] = enum_property(
      "read_url = read current URL + title; go_back / go_forward = history.back() / history.forward().",
      {"read_url", "go_back", "go_forward"});
  return object_schema(properties, {"action"});
}

Json browser_webmcp_schema() {
  Json properties = Json::object();
  properties["tool"] = string_property("Exact WebMCP tool name from the live browser section.");
  properties["arguments"] = free_object_property(
      "JSON arguments matching that tool's input schema. Pass {} when the tool takes none.");
  return object_schema(properties, {"tool", "arguments"});
}

}  // namespace quorvex::tools
