#include "agent/receipts/reseating/tool_call_paths.h"

#include "support/json.h"

namespace quorvex::tools::wire {
namespace {

void set_paths_in(Json& object, const Json& paths) {
  if (!object.is_object()) return;
  if (const auto own = object.find("paths"); own != object.end()) *own = paths;
  if (const auto inner = object.find("arguments"); inner != object.end() && inner->is_object()) {
    if (const auto inner_paths = inner->find("paths"); inner_paths != inner->end()) *inner_paths = paths;
  }
  if (const auto actions = object.find("actions"); actions != object.end() && actions->is_array()) {
    for (Json& action : *actions) set_paths_in(action, paths);
  }
}

}  // namespace

std::string set_tool_call_paths(std::string_view arguments, const std::vector<std::string>& paths) {
  Result<Json> parsed = parse_json(arguments);
  if (!parsed) return std::string(arguments);
  Json value = std::move(parsed).value();
  set_paths_in(value, Json(paths));
  return value.dump();
}

}  // namespace quorvex::tools::wire
