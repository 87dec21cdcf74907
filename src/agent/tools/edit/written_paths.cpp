#include "agent/tools/edit/written_paths.h"

#include <map>
#include <string>

#include "support/text.h"

namespace quorvex::tools {
namespace {

using WrittenByPath = std::map<std::string, Json>;

std::string text_or(const Json* value, std::string_view fallback) {
  return value && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

void note(WrittenByPath& written, std::string_view path, std::string_view kind) {
  std::string clean_path = trimmed(path);
  if (clean_path.empty()) return;
  std::string clean_kind = trimmed(kind);
  if (clean_kind.empty()) clean_kind = "edit";
  written[clean_path] = Json{{"path", clean_path}, {"kind", clean_kind}};
}

}  // namespace

Json collect_written_paths(std::span<const ToolReceipt> receipts) {
  WrittenByPath written;
  for (const ToolReceipt& receipt : receipts) {
    const Json* observation = &receipt.observation;
    if (!observation->is_object()) continue;

    if (const Json* changes = find_member(*observation, "completed_changes"); changes && changes->is_array()) {
      for (const Json& change : *changes) {
        note(written, text_or(find_member(change, "path"), ""), text_or(find_member(change, "kind"), "edit"));
      }
    }
    if (const Json* paths = find_member(*observation, "writtenPaths"); paths && paths->is_array()) {
      for (const Json& path : *paths) {
        if (path.is_string()) note(written, path.get<std::string>(), "edit");
      }
    }
    const Json* path = find_member(*observation, "path");
    const Json* kind = find_member(*observation, "kind");
    if (path && path->is_string() && kind && kind->is_string() &&
        kind->get_ref<const std::string&>().starts_with("kestrevo")) {
      note(written, path->get<std::string>(), "edit");
    }
  }
  Json entries = Json::array();
  for (auto& [path, entry] : written) entries.push_back(std::move(entry));
  return entries;
}

}  // namespace quorvex::tools
