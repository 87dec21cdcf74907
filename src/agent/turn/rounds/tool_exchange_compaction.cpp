#include "agent/turn/rounds/tool_exchange_compaction.h"

#include <algorithm>
#include <array>
#include <optional>

#include "llm/kept_wire_text_release.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/seat_expiry.h"
#include "agent/current_versions/seated_file_blocks.h"
#include "agent/receipts/tool_result_checks.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/turn/context/step_budget.h"
#include "agent/turn/rounds/file_reseating.h"
#include "llm/context_slot_messages.h"
#include "support/text.h"

namespace quorvex::turn {

namespace {

namespace receipt = tools::wire::receipt;
using tools::wire::ReceiptLine;

template <class Kind>
bool holds(const std::vector<ReceiptLine>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const ReceiptLine& line) { return std::holds_alternative<Kind>(line); });
}

bool has_file_kind(const std::vector<ReceiptLine>& lines) {
  return holds<receipt::Created>(lines) || holds<receipt::Edited>(lines) ||
         holds<receipt::ReadIntoCurrentVersions>(lines);
}

bool has_terminal_entry(const std::vector<ReceiptLine>& lines) {
  return holds<receipt::TerminalSeatedPaths>(lines) || holds<receipt::TerminalFailed>(lines);
}

const std::vector<ReceiptLine>* lines_of(const CallsById& calls_by_id, const std::string& id) {
  const auto found = calls_by_id.find(id);
  return found != calls_by_id.end() ? &found->second : nullptr;
}

bool has_lines(const CallsById& calls_by_id, const std::string& id) {
  const auto* lines = lines_of(calls_by_id, id);
  return lines != nullptr && !lines->empty();
}

bool is_tool_call_message(const llm::ProviderChatMessage& message) {
  return message.role == "assistant" && message.tool_calls && !message.tool_calls->empty();
}

bool answers(const llm::ProviderChatMessage& message, const std::set<std::string>& ids) {
  return message.role == "tool" && message.tool_call_id && ids.contains(*message.tool_call_id);
}

std::set<std::string> call_ids_of(const llm::ProviderChatMessage& message) {
  std::set<std::string> ids;
  for (const llm::ProviderToolCall& call : *message.tool_calls) ids.insert(call.id);
  return ids;
}

// The index just past the run of tool messages that follow `index` and answer one of the message's calls.
std::size_t run_end(const std::vector<llm::ProviderChatMessage>& wire, std::size_t index) {
  const std::set<std::string> ids = call_ids_of(wire[index]);
  std::size_t end = index + 1;
  while (end < wire.size() && answers(wire[end], ids)) ++end;
  return end;
}

std::set<std::string> done_ids(const CompactedGroups& groups) {
  std::set<std::string> done;
  for (const auto& group : groups) done.insert(group.begin(), group.end());
  return done;
}

std::string summary_of(const CallsById& calls_by_id, const std::string& id, const ToolSummaryContext& context) {
  return tools::render_change_summary_for_call(id, calls_by_id, context.current_versions_paths);
}

// An entry that renders only while its counter lasts and counts as expired at zero.
bool is_spent_expiring_entry(const ReceiptLine& line) {
  const auto* action = std::get_if<receipt::BrowserAction>(&line);
  return action != nullptr && action->detail_level == 0;
}

bool is_expired(const std::vector<ReceiptLine>& lines) {
  bool spent = false;
  for (const ReceiptLine& line : lines) {
    if (is_spent_expiring_entry(line)) {
      spent = true;
    } else if (!std::holds_alternative<receipt::NothingToReport>(line)) {
      return false;
    }
  }
  return spent;
}

void age(std::vector<ReceiptLine>& lines) {
  const auto count_down = [](std::uint8_t& level) {
    if (level > 0) --level;
  };
  for (ReceiptLine& line : lines) {
    std::visit(
        [&](auto& entry) {
          using T = std::decay_t<decltype(entry)>;
          if constexpr (std::is_same_v<T, receipt::Researched> || std::is_same_v<T, receipt::AnalysisSummary> ||
                        std::is_same_v<T, receipt::McpCall> || std::is_same_v<T, receipt::BrowserAction>) {
            count_down(entry.detail_level);
          } else if constexpr (std::is_same_v<T, receipt::Ran>) {
            if (!entry.background) count_down(entry.detail_level);
          }
        },
        line);
  }
}

void strip_bulky_fields(Json& value) {
  static constexpr std::array<const char*, 5> kBulky = {"content", "exact_text_to_replace", "replacement_text",
                                                        "exact_text", "text"};
  static constexpr std::array<const char*, 4> kNested = {"arguments", "edits", "actions", "payloads"};
  if (value.is_array()) {
    for (Json& element : value) strip_bulky_fields(element);
    return;
  }
  if (!value.is_object()) return;
  for (const char* key : kBulky) value.erase(key);
  for (const char* key : kNested) {
    const auto nested = value.find(key);
    if (nested != value.end()) strip_bulky_fields(*nested);
  }
}

}  // namespace

std::set<std::string> terminal_only_calls(const CallsById& calls_by_id) {
  std::set<std::string> ids;
  for (const auto& [id, lines] : calls_by_id) {
    if (has_terminal_entry(lines) && !holds<receipt::Ran>(lines)) ids.insert(id);
  }
  return ids;
}

std::set<std::string> query_path_calls(std::span<const tools::ToolResult> results, const CallsById& calls_by_id) {
  std::set<std::string> ids;
  if (!tools::has_answered_query(results)) return ids;
  for (const auto& [id, lines] : calls_by_id) {
    if (holds<receipt::QueryPaths>(lines)) ids.insert(id);
  }
  return ids;
}

void settle_tool_round_wires(std::span<const tools::ToolResult> results, std::vector<llm::ProviderChatMessage>& wire,
                             CallsById& calls_by_id, std::vector<std::string>& called_with_parsed_calls,
                             CompactedGroups& groups, const std::vector<std::string>& touched_paths,
                             bool seated_files) {
  // Every earlier round stays, once and where it was: an exchange the round supersedes keeps its call
  // and its tool message, only the bodies of the files touched again give way to references.
  (void)called_with_parsed_calls;
  (void)groups;
  const std::vector<std::string> released = tools::wire::collect_emitted_mutation_paths(results);
  if (touched_paths.empty() && released.empty()) return;
  const std::set<std::string> superseded =
      reseat_files_after_tool_round(wire, calls_by_id, touched_paths, released, seated_files);
  std::vector<std::string> stale = touched_paths;
  stale.insert(stale.end(), released.begin(), released.end());
  retire_tool_exchanges(wire, superseded, stale);
}

void retire_tool_exchanges(std::vector<llm::ProviderChatMessage>& wire, const std::set<std::string>& ids,
                           const std::vector<std::string>& stale_paths) {
  if (ids.empty() || stale_paths.empty()) return;
  for (llm::ProviderChatMessage& message : wire) {
    if (!answers(message, ids)) continue;
    message.content = tools::hang_seated_file_blocks(message.content, stale_paths);
    llm::forget_wire_text(message);
    tools::unseat_paths(message, stale_paths);
  }
}

void compact_tool_exchanges(std::vector<llm::ProviderChatMessage>& wire, CallsById& calls_by_id,
                            std::vector<std::string>& called_with_parsed_calls, CompactedGroups& groups,
                            const std::set<std::string>& ids) {
  for (const std::string& id : ids) calls_by_id.erase(id);
  std::erase_if(called_with_parsed_calls, [&](const std::string& id) { return ids.contains(id); });
  for (auto& group : groups) std::erase_if(group, [&](const std::string& id) { return ids.contains(id); });
  std::erase_if(groups, [](const auto& group) { return group.empty(); });

  std::vector<llm::ProviderChatMessage> kept;
  kept.reserve(wire.size());
  for (std::size_t index = 0; index < wire.size();) {
    llm::ProviderChatMessage& message = wire[index];
    if (!is_tool_call_message(message)) {
      if (!answers(message, ids)) kept.push_back(std::move(message));
      ++index;
      continue;
    }
    const std::size_t end = run_end(wire, index);
    std::vector<llm::ProviderToolCall> calls;
    for (llm::ProviderToolCall& call : *message.tool_calls) {
      if (!ids.contains(call.id)) calls.push_back(std::move(call));
    }
    if (!calls.empty()) {
      std::set<std::string> kept_ids;
      for (const auto& call : calls) kept_ids.insert(call.id);
      if (calls.size() != message.tool_calls->size()) llm::forget_wire_text(message);
      message.tool_calls = std::move(calls);
      kept.push_back(std::move(message));
      for (std::size_t run = index + 1; run < end; ++run) {
        if (answers(wire[run], kept_ids)) kept.push_back(std::move(wire[run]));
      }
    }
    index = end;
  }
  wire = std::move(kept);
}

void prune_tool_exchanges(std::vector<llm::ProviderChatMessage>& wire, const CallsById& calls_by_id,
                          const ToolSummaryContext& context, CompactedGroups& groups, bool seated_files) {
  if (calls_by_id.empty() || wire.empty()) return;
  const std::set<std::string> done = done_ids(groups);
  std::vector<llm::ProviderChatMessage> rebuilt;
  rebuilt.reserve(wire.size());
  for (std::size_t index = 0; index < wire.size();) {
    llm::ProviderChatMessage& message = wire[index];
    if (!is_tool_call_message(message)) {
      rebuilt.push_back(std::move(message));
      ++index;
      continue;
    }
    const auto& calls = *message.tool_calls;
    const bool recorded = std::all_of(calls.begin(), calls.end(),
                                      [&](const auto& call) { return has_lines(calls_by_id, call.id); });
    const bool all_done = std::all_of(calls.begin(), calls.end(), [&](const auto& call) { return done.contains(call.id); });
    const std::size_t end = run_end(wire, index);
    if (!recorded || all_done) {
      for (std::size_t run = index; run < end; ++run) rebuilt.push_back(std::move(wire[run]));
      index = end;
      continue;
    }
    if (seated_files && std::all_of(calls.begin(), calls.end(), [&](const auto& call) {
          return has_file_kind(*lines_of(calls_by_id, call.id));
        })) {
      std::vector<std::string> group;
      for (const auto& call : calls) group.push_back(call.id);
      groups.push_back(std::move(group));
      for (std::size_t run = index; run < end; ++run) rebuilt.push_back(std::move(wire[run]));
      index = end;
      continue;
    }
    // The calls keep their arguments unless bulky ones are stripped; a message whose calls all stay as they
    // were keeps them and its written text.
    std::vector<std::optional<std::string>> stripped(calls.size());
    std::vector<llm::ProviderChatMessage> kept_results;
    for (std::size_t at = 0; at < calls.size(); ++at) {
      const llm::ProviderToolCall& call = calls[at];
      const std::vector<ReceiptLine>& lines = *lines_of(calls_by_id, call.id);
      const bool whole = (seated_files && has_file_kind(lines)) || holds<receipt::QueryPaths>(lines);
      const std::string summary = summary_of(calls_by_id, call.id, context);
      // A call whose lines say nothing keeps its own tool message: the round stays told.
      const bool told = !whole && !trim_white_space(summary).empty();
      if (seated_files && !whole) {
        std::string arguments = strip_bulky_arguments(call.function.arguments);
        if (arguments != call.function.arguments) stripped[at] = std::move(arguments);
      }
      std::optional<llm::ProviderChatMessage> result;
      for (std::size_t run = index + 1; run < end; ++run) {
        if (wire[run].tool_call_id == call.id) {
          result = wire[run];
          break;
        }
      }
      if (!result) result = llm::new_tool_result_message(call.id, "");
      if (told && result->content != summary) {
        result->content = summary;
        llm::forget_wire_text(*result);
      }
      kept_results.push_back(std::move(*result));
    }
    if (!calls.empty()) {
      std::vector<std::string> group;
      for (const auto& call : calls) group.push_back(call.id);
      groups.push_back(std::move(group));
      if (std::any_of(stripped.begin(), stripped.end(), [](const auto& arguments) { return arguments.has_value(); })) {
        llm::forget_wire_text(message);
        for (std::size_t at = 0; at < stripped.size(); ++at) {
          if (stripped[at]) (*message.tool_calls)[at].function.arguments = std::move(*stripped[at]);
        }
      }
      rebuilt.push_back(std::move(message));
      for (auto& result : kept_results) rebuilt.push_back(std::move(result));
    } else if (!trim_white_space(message.content).empty()) {
      message.tool_calls.reset();
      llm::forget_wire_text(message);
      rebuilt.push_back(std::move(message));
    }
    index = end;
  }
  wire = std::move(rebuilt);
}

void refresh_compacted_tool_messages(std::vector<llm::ProviderChatMessage>& wire, CallsById& calls_by_id,
                                     std::vector<std::string>& called_with_parsed_calls,
                                     const ToolSummaryContext& context, CompactedGroups& groups, bool seated_files) {
  // An exchange whose entries expired keeps the last text it was told with: the round stays in the
  // conversation, only its details stop being rendered.
  (void)called_with_parsed_calls;
  if (groups.empty()) return;
  const std::set<std::string> done = done_ids(groups);
  std::set<std::string> aged;
  for (llm::ProviderChatMessage& message : wire) {
    if (message.role != "tool" || !message.tool_call_id || !done.contains(*message.tool_call_id)) continue;
    const std::string& id = *message.tool_call_id;
    const auto entry = calls_by_id.find(id);
    if (entry != calls_by_id.end()) {
      if ((seated_files && has_file_kind(entry->second)) || holds<receipt::QueryPaths>(entry->second)) continue;
      if (is_expired(entry->second)) continue;
    }
    const std::string summary = summary_of(calls_by_id, id, context);
    if (!trim_white_space(summary).empty()) {
      if (message.content != summary) llm::forget_wire_text(message);
      message.content = summary;
      message.metadata.reset();
    }
    if (entry != calls_by_id.end() && aged.insert(id).second) age(entry->second);
  }
}

std::string strip_bulky_arguments(std::string_view arguments) {
  auto parsed = parse_json(arguments);
  if (!parsed.ok()) return std::string(arguments);
  strip_bulky_fields(*parsed);
  return tools::render_json_value_text(*parsed);
}

void seat_next_move_nudge(std::vector<llm::ProviderChatMessage>& messages, std::string_view date_line) {
  llm::put_context_message(messages, llm::kCurrentDateSlot,
                           llm::new_chat_message("system", next_move_notice(date_line)));
}

}  // namespace quorvex::turn
