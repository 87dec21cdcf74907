#include "agent/current_versions/seated_file_blocks.h"

#include <algorithm>

#include "paths/path_forms.h"
#include "support/text.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kHeader = "###### FILE";
constexpr std::string_view kFooter = "###### END FILE";
constexpr std::string_view kSourceFile = "sourceFile:";

std::set<std::string> path_set(const std::vector<std::string>& paths) {
  std::set<std::string> set;
  for (const std::string& path : paths) {
    std::string normal = paths::rooted_path_form_or_empty(path);
    if (!normal.empty()) set.insert(std::move(normal));
  }
  return set;
}

// The path a "sourceFile:" line names, when the trimmed line is one.
std::optional<std::string> source_file_of(std::string_view line) {
  const std::string_view trimmed_line = trim_white_space(line);
  if (!trimmed_line.starts_with(kSourceFile)) return std::nullopt;
  return paths::rooted_path_form_or_empty(trimmed_line.substr(kSourceFile.size()));
}

std::string block_path(std::string_view block) {
  std::optional<std::string> path;
  for_each_line(block, [&](std::string_view line) {
    path = source_file_of(line);
    return !path.has_value();
  });
  return path.value_or("");
}

// Calls visit(path) for every "sourceFile:" line inside a line block.
template <class Visit>
void for_each_line_block_path(std::string_view text, Visit visit) {
  bool open = false;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view trimmed_line = trim_white_space(line);
    if (trimmed_line == kHeader) {
      open = true;
    } else if (trimmed_line == kFooter) {
      open = false;
    } else if (open) {
      if (auto path = source_file_of(line)) visit(*path);
    }
  });
}

const Json* seated_map(const llm::ProviderChatMessage& message) {
  return message.metadata && message.metadata->is_object() ? &*message.metadata : nullptr;
}

bool seats_files(const llm::ProviderChatMessage& message) {
  return message.role == "tool" || message.context_slot == kCurrentVersionsSlot;
}

}  // namespace

std::vector<SeatedFileBlock> find_seated_file_blocks(std::string_view text) {
  std::vector<SeatedFileBlock> blocks;
  std::size_t from = 0;
  while (true) {
    const std::size_t start = text.find(kHeader, from);
    if (start == std::string_view::npos) break;
    if (start > 0 && text[start - 1] != '\n') {
      from = start + 1;
      continue;
    }
    const std::size_t footer = text.find(kFooter, start + kHeader.size());
    if (footer == std::string_view::npos) break;
    const std::size_t end = footer + kFooter.size();
    blocks.push_back({start, end, block_path(text.substr(start, end - start))});
    from = end;
  }
  return blocks;
}

std::string strip_seated_file_blocks(std::string_view text, const std::vector<std::string>& paths) {
  const std::set<std::string> wanted = path_set(paths);
  if (wanted.empty()) return std::string(text);
  std::vector<SeatedFileBlock> kept;
  for (SeatedFileBlock& block : find_seated_file_blocks(text)) {
    if (wanted.contains(block.path)) kept.push_back(std::move(block));
  }
  if (kept.empty()) return std::string(text);
  std::string out(text);
  for (auto block = kept.rbegin(); block != kept.rend(); ++block) {
    std::size_t start = block->start;
    std::size_t end = block->end;
    while (start > 0 && out[start - 1] == '\n') --start;
    while (end < out.size() && out[end] == '\n') ++end;
    const bool at_edge = start == 0 || end == out.size();
    out.replace(start, end - start, at_edge ? "" : "\n\n");
  }
  return out;
}

std::optional<std::string> extract_seated_file_blocks(std::string_view text, const std::vector<std::string>& paths) {
  const std::set<std::string> wanted = path_set(paths);
  if (wanted.empty()) return std::nullopt;
  std::vector<std::string> kept;
  std::vector<std::string_view> lines;
  std::string path;
  bool open = false;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view trimmed_line = trim_white_space(line);
    if (trimmed_line == kHeader) {
      open = true;
      lines = {line};
      path.clear();
      return;
    }
    if (!open) return;
    lines.push_back(line);
    if (trimmed_line == kFooter) {
      if (wanted.contains(path)) kept.push_back(join_lines(lines));
      open = false;
      return;
    }
    if (auto named = source_file_of(line)) path = std::move(*named);
  });
  if (kept.empty()) return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) joined += (i > 0 ? "\n\n" : "") + kept[i];
  return joined;
}

std::string hang_seated_file_blocks(std::string_view text, const std::vector<std::string>& paths) {
  const std::set<std::string> wanted = path_set(paths);
  if (wanted.empty()) return std::string(text);
  std::vector<SeatedFileBlock> matched;
  for (SeatedFileBlock& block : find_seated_file_blocks(text)) {
    if (wanted.contains(block.path)) matched.push_back(std::move(block));
  }
  if (matched.empty()) return std::string(text);
  std::string out(text);
  for (auto block = matched.rbegin(); block != matched.rend(); ++block) {
    const std::string stub = std::string(kHeader) + "\nsourceFile: " + block->path +
                             "\n[Superseded by newer version below]\n" + std::string(kFooter);
    out.replace(block->start, block->end - block->start, stub);
  }
  return out;
}

std::set<std::string> collect_seated_file_paths(std::span<const llm::ProviderChatMessage> messages) {
  std::set<std::string> seated;
  for (const llm::ProviderChatMessage& message : messages) {
    if (!seats_files(message)) continue;
    if (const Json* map = seated_map(message)) {
      for (const auto& [key, value] : map->items()) {
        std::string path = paths::rooted_path_form_or_empty(key);
        if (!path.empty()) seated.insert(std::move(path));
      }
      continue;
    }
    for_each_line_block_path(message.content, [&](const std::string& path) {
      if (!path.empty()) seated.insert(path);
    });
  }
  return seated;
}

std::set<std::string> seated_paths_union(const std::vector<llm::ProviderChatMessage>& first,
                                         const std::vector<llm::ProviderChatMessage>& second) {
  std::set<std::string> seated = collect_seated_file_paths(first);
  seated.merge(collect_seated_file_paths(second));
  return seated;
}

std::vector<std::string> filter_unseated_paths(const std::set<std::string>& seated,
                                               const std::vector<std::string>& paths) {
  std::vector<std::string> unseated;
  for (const std::string& path : paths) {
    std::string normal = paths::rooted_path_form_or_empty(path);
    if (normal.empty() || seated.contains(normal)) continue;
    if (std::find(unseated.begin(), unseated.end(), normal) == unseated.end()) unseated.push_back(std::move(normal));
  }
  return unseated;
}

std::map<std::string, std::string> collect_seated_file_versions(
    const std::vector<llm::ProviderChatMessage>& messages) {
  std::map<std::string, std::string> versions;
  for (const llm::ProviderChatMessage& message : messages) {
    const Json* map = seated_map(message);
    if (!map) continue;
    for (const auto& [key, value] : map->items()) {
      std::string path = paths::rooted_path_form_or_empty(key);
      if (path.empty() || !value.is_string()) continue;
      std::string version = trimmed(value.get_ref<const std::string&>());
      if (!version.empty()) versions[std::move(path)] = std::move(version);
    }
  }
  return versions;
}

void unseat_paths(llm::ProviderChatMessage& message, const std::vector<std::string>& paths) {
  if (!seated_map(message)) return;
  const std::set<std::string> removed = path_set(paths);
  Json& map = *message.metadata;
  for (auto entry = map.begin(); entry != map.end();) {
    entry = removed.contains(paths::rooted_path_form_or_empty(entry.key())) ? map.erase(entry) : std::next(entry);
  }
}

void keep_seated_paths(llm::ProviderChatMessage& message, const std::vector<std::string>& paths) {
  if (!seated_map(message)) return;
  const std::set<std::string> kept = path_set(paths);
  Json& map = *message.metadata;
  for (auto entry = map.begin(); entry != map.end();) {
    entry = kept.contains(paths::rooted_path_form_or_empty(entry.key())) ? std::next(entry) : map.erase(entry);
  }
  if (map.empty()) message.metadata.reset();
}

}  // namespace quorvex::tools
