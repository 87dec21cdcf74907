#include "agent/turn/rounds/tool_round_messages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <set>

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/result_outcome.h"
#include "agent/tools/turn_seats.h"
#include "agent/core/tool_wire_text.h"
#include "agent/receipts/receipt_summary.h"
#include "agent/receipts/tool_result_labels.h"

namespace quorvex::turn {

namespace {

constexpr std::array<std::string_view, 10> kStockOpeningLines = {
    "Let me start by inspecting the relevant workspace files...",
    "Let me take a look at what's going on in the code...",
    "Let me dig into the relevant files to see what we're working with...",
    "Let me pull up the relevant workspace files to get my bearings...",
    "Let me peek at the code to understand the current state...",
    "Let me scan the relevant files to see what's happening here...",
    "Let me open up the relevant workspace files and take stock...",
    "Let me check out the code to see where things stand...",
    "Let me look over the relevant files to get a sense of the lay of the land...",
    "Let me check relevant workspace files to see what's going on...",
};

// The one process-wide counter behind the stock lines.
std::atomic<std::uint64_t> stock_line_picks{0};

constexpr std::size_t kNamedNotes = 8;
constexpr std::size_t kNoteDetailBytes = 400;

// The result's call key: its trimmed transport id, else its trimmed id without a part suffix.
std::string result_key(const tools::ToolResult& result) {
  std::string key = trimmed(result.transport_tool_call_id);
  if (!key.empty()) return key;
  return tools::strip_tool_call_part_suffix(trimmed(result.id));
}

void store_result_text(std::map<std::string, std::string>& texts, const std::string& key, std::string text) {
  if (text.empty()) return;
  std::string& stored = texts[key];
  if (stored.empty()) {
    stored = std::move(text);
  } else if (stored != text && stored.find(text) == std::string::npos) {
    stored += "\n\n" + text;
  }
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string note_line(const ToolCallExpandNote& note) {
  std::string label = trimmed(note.action_name);
  if (label.empty()) label = trimmed(note.transport_name);
  if (label.empty()) label = "(unknown)";
  std::string line = "- " + label + ": " + note.reason;
  const std::string_view detail = trim_white_space(note.detail);
  if (!detail.empty()) {
    line += " \u2014 ";
    if (detail.size() > kNoteDetailBytes) {
      line += std::string(utf8_prefix(detail, kNoteDetailBytes)) + "\u2026";
    } else {
      line += detail;
    }
  }
  return line;
}

}  // namespace

void push_unique_trimmed(std::vector<std::string>& list, std::string_view text) {
  std::string value = trimmed(text);
  if (value.empty() || std::find(list.begin(), list.end(), value) != list.end()) return;
  list.push_back(std::move(value));
}

ExpandedToolResults expand_tool_results(const std::vector<llm::ProviderToolCall>& round_calls,
                                        std::span<const tools::ToolResult> results, CallsById& calls_by_id,
                                        std::vector<std::string>& called_with_parsed_calls,
                                        const std::vector<std::string>& current_versions_paths, bool seated_files) {
  ExpandedToolResults expanded;
  const std::set<std::string> seated_keys = tools::turn_seated_call_ids(results);
  for (const tools::ToolResult& result : results) {
    const std::string key = result_key(result);
    if (key.empty() || seated_keys.contains(key)) continue;
    expanded.result_records[key] = result;
    auto parsed = tools::wire::build_tool_receipt_summary(result);
    if (!parsed.empty()) {
      push_unique_trimmed(called_with_parsed_calls, key);
      auto existing = calls_by_id.find(key);
      if (existing != calls_by_id.end()) {
        tools::merge_round_summary_items(existing->second, std::move(parsed));
      } else {
        calls_by_id.emplace(key, std::move(parsed));
      }
    }
    store_result_text(expanded.result_texts, key,
                      tools::render_tool_message_text(result, current_versions_paths, seated_files));
  }
  for (const llm::ProviderToolCall& call : round_calls) {
    const auto text = expanded.result_texts.find(call.id);
    if (text != expanded.result_texts.end() && !text->second.empty()) continue;
    const auto parsed = calls_by_id.find(call.id);
    if (parsed != calls_by_id.end() && !parsed->second.empty()) {
      push_unique_trimmed(called_with_parsed_calls, call.id);
      continue;
    }
    const auto record = expanded.result_records.find(call.id);
    const tools::ToolResult* result = record != expanded.result_records.end() ? &record->second : nullptr;
    std::string reason = result ? tools::result_outcome(*result).error : std::string();
    if (reason.empty()) reason = std::string(kNoTypedResult);
    std::string name = result ? result->name : std::string();
    if (name.empty()) name = call.function.name;
    calls_by_id[call.id] = {tools::summary::PlainText{tools::wire::rejected_tool_label(name, reason)}};
    push_unique_trimmed(called_with_parsed_calls, call.id);
    expanded.result_texts[call.id] = std::move(reason);
  }
  return expanded;
}

std::string describe_expand_failure(const std::vector<ToolCallExpandNote>& notes) {
  if (notes.empty()) {
    return "EXPAND FAILURE: transport tool_call(s) discarded before execute (no typed reason).";
  }
  std::vector<std::string> lines = {"EXPAND FAILURE: prior tool_call(s) did not expand to an executable action."};
  for (std::size_t i = 0; i < notes.size() && i < kNamedNotes; ++i) lines.push_back(note_line(notes[i]));
  if (notes.size() > kNamedNotes) {
    lines.push_back("- \u2026and " + std::to_string(notes.size() - kNamedNotes) + " more");
  }
  lines.push_back("Re-emit a complete executable unit (valid JSON arguments). Do not repeat a truncated payload.");
  return join_lines(lines);
}

std::size_t stock_opening_line_index(std::uint64_t now_ns, std::uint64_t previous_count) {
  const std::uint64_t seed = now_ns + previous_count * 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(seed % kStockOpeningLines.size());
}

std::string_view stock_opening_line(std::size_t index) {
  return kStockOpeningLines[index % kStockOpeningLines.size()];
}

std::string pick_opening_line_for_tool_round(std::uint32_t round, std::string_view reply_text,
                                             const std::vector<ExpandedToolCall>& calls, bool allow_stock_line) {
  const std::string_view own = trim_white_space(reply_text);
  if (!own.empty()) return std::string(own);
  if (round != 1) return {};
  std::vector<tools::ToolCall> named;
  named.reserve(calls.size());
  for (const ExpandedToolCall& call : calls) named.push_back({call.id, call.name, call.transport_tool_call_id, {}});
  if (tools::round_has_workspace_lookup(named)) {
    if (!allow_stock_line) return {};
    const std::uint64_t previous = stock_line_picks.fetch_add(1);
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    const std::uint64_t now_ns = ns < 0 ? previous : static_cast<std::uint64_t>(ns);
    return std::string(stock_opening_line(stock_opening_line_index(now_ns, previous)));
  }
  return std::string(tools::round_opening_line(named));
}

}  // namespace quorvex::turn
