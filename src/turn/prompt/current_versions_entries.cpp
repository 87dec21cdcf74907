#include "turn/prompt/current_versions_entries.h"

#include <algorithm>
#include <limits>

#include "brain/prompt_budget.h"
#include "tools/tool_wire_text.h"
#include "tools/wire/current_versions_entry.h"

namespace quorvex::turn {
namespace {

const Json* array_member(const Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found != value.end() && found->is_array() ? &*found : nullptr;
}

std::string entry_path(const Json& entry) {
  if (!entry.is_object()) return "";
  auto path = entry.find("path");
  return path != entry.end() && path->is_string()
             ? tools::normalize_rel_path(path->get_ref<const std::string&>())
             : "";
}

std::vector<Json> entry_blocks(const Json& entry) {
  const Json* blocks = array_member(entry, "blocks");
  return blocks ? std::vector<Json>(blocks->begin(), blocks->end()) : std::vector<Json>{};
}

std::int64_t retain_wakes(const Json& entry) {
  auto found = entry.find("retainWakes");
  if (found == entry.end() || !found->is_number_integer()) return 6;
  if (found->is_number_unsigned() &&
      found->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return 6;
  }
  return found->get<std::int64_t>();
}

// The blocks to render: those of every entry, else the top-level ones.
std::vector<Json> value_blocks(const Json& value) {
  std::vector<Json> blocks;
  if (const Json* entries = array_member(value, "entries"); entries && !entries->empty()) {
    for (const Json& entry : *entries) {
      for (Json& block : entry_blocks(entry)) blocks.push_back(std::move(block));
    }
    return blocks;
  }
  if (const Json* top = array_member(value, "blocks")) blocks.assign(top->begin(), top->end());
  return blocks;
}

}  // namespace

std::vector<CurrentVersionsEntrySummary> list_current_versions_entries(const Json& value) {
  std::vector<CurrentVersionsEntrySummary> summaries;
  const Json* entries = array_member(value, "entries");
  if (entries == nullptr) return summaries;
  for (const Json& entry : *entries) {
    std::string path = entry_path(entry);
    if (path.empty()) continue;
    const std::optional<std::string> rendered =
        tools::wire::render_current_versions_blocks(entry_blocks(entry));
    summaries.push_back(
        {std::move(path), rendered ? brain::count_scalar_values(*rendered) : 0, retain_wakes(entry)});
  }
  return summaries;
}

void retain_current_versions_paths(Json& value, const std::vector<std::string>& paths) {
  std::vector<std::string> kept_paths;
  for (const std::string& path : paths) {
    std::string normal = tools::normalize_rel_path(path);
    if (!normal.empty() && normal != "/") kept_paths.push_back(std::move(normal));
  }
  Json kept = Json::array();
  if (const Json* entries = array_member(value, "entries")) {
    for (const Json& entry : *entries) {
      const std::string path = entry_path(entry);
      if (!path.empty() && std::find(kept_paths.begin(), kept_paths.end(), path) != kept_paths.end()) {
        kept.push_back(entry);
      }
    }
  }
  if (!value.is_object() || kept.empty()) {
    value = Json{{"entries", Json::array()}, {"blocks", Json::array()}, {"paths", Json::array()}};
    return;
  }
  value.erase("renderedContent");
  value.erase("paths");
  value.erase("blocks");
  value["entries"] = std::move(kept);
}

std::optional<std::string> render_current_versions_text(const Json& value) {
  return tools::wire::render_current_versions_blocks(value_blocks(value));
}

std::optional<Json> current_versions_blocks_by_path(const Json& value) {
  Json by_path = Json::object();
  if (const Json* entries = array_member(value, "entries"); entries && !entries->empty()) {
    for (const Json& entry : *entries) {
      const std::string path = entry_path(entry);
      if (path.empty()) continue;
      for (Json& block : entry_blocks(entry)) by_path[path].push_back(std::move(block));
    }
  } else if (const Json* top = array_member(value, "blocks")) {
    for (const Json& block : *top) {
      if (!block.is_object()) continue;
      std::string path;
      for (const char* key : {"path", "sourceFile", "sourceFilePath"}) {
        auto found = block.find(key);
        if (found != block.end() && found->is_string()) {
          path = tools::normalize_rel_path(found->get_ref<const std::string&>());
          break;
        }
      }
      if (!path.empty()) by_path[path].push_back(block);
    }
  }
  if (by_path.empty()) return std::nullopt;
  return by_path;
}

}  // namespace quorvex::turn
