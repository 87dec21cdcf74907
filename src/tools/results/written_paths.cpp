#include "tools/results/written_paths.h"

#include <map>
#include <string>

#include "support/text.h"

namespace quorvex::tools {
namespace {

using WrittenByPath = std::map<std::string, Json>;

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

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

Json collect_written_paths(std::span<const Json> results) {
  WrittenByPath written;
  for (const Json& result : results) {
    const Json* observation = member(result, "observation");
    if (!observation) {
      if (const Json* inner = member(result, "result")) observation = member(*inner, "observation");
    }
    if (!observation) continue;

    if (const Json* changes = member(*observation, "completed_changes"); changes && changes->is_array()) {
      for (const Json& change : *changes) {
        note(written, text_or(member(change, "path"), ""), text_or(member(change, "kind"), "edit"));
      }
    }
    if (const Json* paths = member(*observation, "writtenPaths"); paths && paths->is_array()) {
      for (const Json& path : *paths) {
        if (path.is_string()) note(written, path.get<std::string>(), "edit");
      }
    }
    const Json* path = member(*observation, "path");
    const Json* kind = member(*observation, "kind");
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
