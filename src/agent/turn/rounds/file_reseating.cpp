#include "agent/turn/rounds/file_reseating.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "llm/kept_wire_text_release.h"
#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/path_lists.h"
#include "agent/current_versions/seated_file_blocks.h"
#include "agent/receipts/receipt_lines.h"
#include "agent/receipts/reseating/reseat_results.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "paths/path_forms.h"
#include "support/text.h"

namespace quorvex::turn {

namespace {

namespace receipt = tools::wire::receipt;
using tools::wire::ReceiptLine;

std::unordered_set<std::string> normalised_set(const std::vector<std::string>& paths) {
  std::unordered_set<std::string> set;
  for (const std::string& path : paths) {
    std::string normal = paths::rooted_path_form_or_empty(path);
    if (!normal.empty()) set.insert(std::move(normal));
  }
  return set;
}

bool is_read_call_with_paths(const std::vector<ReceiptLine>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const ReceiptLine& line) {
    if (const auto* read = std::get_if<receipt::ReadIntoCurrentVersions>(&line)) return !read->paths.empty();
    if (const auto* seated = std::get_if<receipt::TerminalSeatedPaths>(&line)) return !seated->paths.empty();
    return false;
  });
}

// Narrows the id's parsed calls to the kept paths and rewrites its exchange as a read or as an edit (without
// a given choice: a read when the narrowed calls still read a path).
void rewrite_exchange(std::vector<llm::ProviderChatMessage>& messages, CallsById& calls_by_id,
                      const std::string& call_id, const std::vector<std::string>& kept, std::optional<bool> read,
                      bool seated_files) {
  const auto entry = calls_by_id.find(call_id);
  if (entry != calls_by_id.end()) tools::wire::drop_paths_from_tool_calls(entry->second, kept);
  if (!read) read = entry != calls_by_id.end() && is_read_call_with_paths(entry->second);
  if (*read) {
    tools::wire::reseat_read_results(messages, call_id, kept, seated_files);
    return;
  }
  const std::vector<ReceiptLine> lines = entry != calls_by_id.end() ? entry->second : std::vector<ReceiptLine>{};
  tools::wire::reseat_edit_results(messages, call_id, kept, lines, seated_files);
}

}  // namespace

std::set<std::string> reseat_files_after_tool_round(std::vector<llm::ProviderChatMessage>& messages,
                                                    CallsById& calls_by_id,
                                                    const std::vector<std::string>& touched_paths,
                                                    const std::vector<std::string>& released_paths,
                                                    bool seated_files) {
  std::set<std::string> superseded;
  if (touched_paths.empty() && released_paths.empty()) return superseded;
  const std::unordered_set<std::string> reseated = normalised_set(touched_paths);
  if (!reseated.empty()) {
    std::vector<std::string> to_hang;
    std::vector<std::pair<std::string, std::vector<std::string>>> to_rewrite;
    for (const auto& [call_id, lines] : calls_by_id) {
      const std::optional<std::vector<std::string>> named = tools::wire::collect_tool_call_paths(lines);
      if (!named) continue;
      const bool touched = std::any_of(named->begin(), named->end(),
                                       [&](const std::string& path) { return reseated.contains(path); });
      if (!touched) continue;
      if (seated_files && is_read_call_with_paths(lines)) {
        to_hang.push_back(call_id);
        continue;
      }
      std::vector<std::string> remaining = tools::collect_unseated_paths(*named, reseated);
      if (remaining.empty()) {
        superseded.insert(call_id);
      } else {
        to_rewrite.emplace_back(call_id, std::move(remaining));
      }
    }
    for (const std::string& call_id : to_hang) {
      for (llm::ProviderChatMessage& message : messages) {
        if (message.role != "tool" || message.tool_call_id != call_id) continue;
        message.content = tools::hang_seated_file_blocks(message.content, touched_paths);
        llm::forget_wire_text(message);
        tools::unseat_paths(message, touched_paths);
      }
    }
    for (const auto& [call_id, remaining] : to_rewrite) {
      rewrite_exchange(messages, calls_by_id, call_id, remaining, std::nullopt, seated_files);
    }
  }
  const std::set<std::string> released = reseat_file_results(messages, calls_by_id, released_paths, seated_files);
  superseded.insert(released.begin(), released.end());
  return superseded;
}

std::set<std::string> reseat_file_results(std::vector<llm::ProviderChatMessage>& messages, CallsById& calls_by_id,
                                          const std::vector<std::string>& paths, bool seated_files) {
  std::set<std::string> superseded;
  if (paths.empty() || !seated_files) return superseded;
  const std::unordered_set<std::string> reseated = normalised_set(paths);
  if (reseated.empty()) return superseded;
  std::vector<std::tuple<std::string, std::vector<std::string>, bool>> rewrites;
  for (const auto& [call_id, lines] : calls_by_id) {
    const std::string& id = call_id;
    const auto message = std::find_if(messages.begin(), messages.end(), [&](const llm::ProviderChatMessage& m) {
      return m.role == "tool" && m.tool_call_id == id;
    });
    if (message == messages.end()) continue;
    std::map<std::string, std::string> versions = tools::collect_seated_file_versions({*message});
    const std::size_t seated = versions.size();
    std::vector<std::string> remaining = tools::collect_unexcluded_keys(std::move(versions), reseated);
    if (remaining.size() == seated) continue;  // none of its files is seated anew
    if (remaining.empty()) {
      superseded.insert(call_id);
    } else if (is_read_call_with_paths(lines)) {
      rewrites.emplace_back(call_id, std::move(remaining), true);
    } else if (tools::wire::collect_tool_call_paths(lines)) {
      rewrites.emplace_back(call_id, std::move(remaining), false);
    }
  }
  for (const auto& [call_id, remaining, read] : rewrites) {
    rewrite_exchange(messages, calls_by_id, call_id, remaining, read, true);
  }
  return superseded;
}

}  // namespace quorvex::turn
