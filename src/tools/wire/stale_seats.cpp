#include "tools/wire/stale_seats.h"

#include <map>
#include <set>

#include "support/text.h"
#include "tools/results/tool_argument_compaction.h"
#include "tools/round/seated_file_blocks.h"
#include "tools/tool_wire_text.h"
#include "tools/wire/tool_call_paths.h"

namespace quorvex::tools::wire {
namespace {

// The file-writing tools, whose arguments carry edits per path rather than a list of paths.
bool is_file_edit_tool(std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  for (const std::string_view marker : {"make_edits", "create_new", "prepend_or_append"}) {
    if (trimmed.find(marker) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool unseat_stale_paths(std::vector<llm::ProviderChatMessage>& conversation,
                        const std::vector<std::string>& stale_paths) {
  std::set<std::string> stale;
  for (const std::string& path : stale_paths) {
    std::string normal = normalize_rel_path(path);
    if (!normal.empty()) stale.insert(std::move(normal));
  }
  if (stale.empty()) return false;

  bool changed = false;
  std::map<std::string, std::vector<std::string>> kept_by_call;
  for (llm::ProviderChatMessage& message : conversation) {
    if (message.role != "tool" || !message.tool_call_id) continue;
    const std::map<std::string, std::string> seated = collect_seated_file_versions({message});
    bool names_stale = false;
    std::vector<std::string> kept;
    for (const auto& [path, version] : seated) {
      if (stale.contains(path)) {
        names_stale = true;
      } else {
        kept.push_back(path);
      }
    }
    if (!names_stale) continue;
    std::string stripped = strip_seated_file_blocks(message.content, stale_paths);
    if (stripped != message.content) message.content = std::move(stripped);
    unseat_paths(message, stale_paths);
    kept_by_call[*message.tool_call_id] = std::move(kept);
    changed = true;
  }

  for (llm::ProviderChatMessage& message : conversation) {
    if (message.role != "assistant" || !message.tool_calls) continue;
    for (llm::ProviderToolCall& call : *message.tool_calls) {
      const auto kept = kept_by_call.find(call.id);
      if (kept == kept_by_call.end()) continue;
      call.function.arguments = is_file_edit_tool(call.function.name)
                                    ? compact_tool_arguments(call.function.arguments, kept->second)
                                    : set_tool_call_paths(call.function.arguments, kept->second);
      changed = true;
    }
  }
  return changed;
}

}  // namespace quorvex::tools::wire
