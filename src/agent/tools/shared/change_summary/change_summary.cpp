#include "agent/tools/shared/change_summary/change_summary.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "paths/path_forms.h"
#include "records/member_readers.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "agent/tools/shared/change_summary/text_fragment_lists.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/file_seat.h"
#include "agent/tools/shared/result_checks/terminal_result_readers.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {
namespace {

using wire::InspectSeat;
using wire::inspect_seat_status_line;
using wire::read_inspect_seat;

constexpr std::size_t kResearchQueryChars = 90;
constexpr std::size_t kStoppedCommandChars = 48;

// The line with its detail under it when the detail level shows it and the detail is not blank.
std::string with_detail(std::string line, std::uint8_t detail_level, std::string_view detail) {
  const std::string_view shown = trim_white_space(detail);
  if (detail_level == 0 || shown.empty()) return line;
  return line + "\n\n" + std::string(shown);
}

bool seat_is_complete(const Json& entry) { return string_member(entry, "status") == "complete"; }

bool seat_has_blocks(const Json& entry) {
  if (!entry.is_object()) return false;
  auto found = entry.find("hasBlocks");
  return found != entry.end() && found->is_boolean() && found->get<bool>();
}

// The normalised, non-blank paths of the complete seats, once each, in seat order.
std::vector<std::string> complete_seat_paths(const Json& result) {
  std::vector<std::string> paths;
  const Json* seats = array_member(result, "inspectSeats");
  if (!seats) return paths;
  for (const Json& entry : *seats) {
    if (!seat_is_complete(entry)) continue;
    const std::string path = read_inspect_seat(entry).path;
    if (!trim_white_space(path).empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) {
      paths.push_back(path);
    }
  }
  return paths;
}

void add_once(std::vector<std::string>& list, std::string text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

std::string read_into_current_versions_line(const std::vector<std::string>& paths) {
  return "✓ Read into CURRENT VERSIONS: " + join_texts(paths, ", ");
}

}  // namespace

std::string render_change_summary(const RoundSummaryItem& item, const std::vector<std::string>& current_versions) {
  return std::visit(
      [&current_versions](const auto& held) -> std::string {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, summary::Created>) {
          return held.paths.empty() ? "" : "✓ Created: " + join_texts(held.paths, ", ");
        } else if constexpr (std::is_same_v<T, summary::Edited>) {
          return held.paths.empty() ? "" : "✓ Edited: " + join_texts(held.paths, ", ");
        } else if constexpr (std::is_same_v<T, summary::ReadIntoCurrentVersions>) {
          return held.paths.empty() ? "" : read_into_current_versions_line(held.paths);
        } else if constexpr (std::is_same_v<T, summary::TerminalSeatedPaths>) {
          std::vector<std::string> shown;
          for (const std::string& path : held.paths) {
            const std::string normal = paths::rooted_path_form_or_empty(path);
            const bool seated =
                !normal.empty() && std::any_of(current_versions.begin(), current_versions.end(),
                                               [&](const std::string& other) {
                                                 return paths::rooted_path_form_or_empty(other) == normal;
                                               });
            shown.push_back(seated ? path + " (In CURRENT VERSIONS above)" : path);
          }
          return join_texts(shown, ", ");
        } else if constexpr (std::is_same_v<T, summary::Researched>) {
          if (held.queries.empty()) return "";
          std::vector<std::string> quoted;
          for (const std::string& query : held.queries) {
            quoted.push_back("\"" + truncate_chars(query, kResearchQueryChars) + "\"");
          }
          return with_detail("✓ Researched: " + join_texts(quoted, ", "), held.detail_level, held.detail);
        } else if constexpr (std::is_same_v<T, summary::AnalysisSummary>) {
          std::string line = "✓ Glimmerod: " + held.summary;
          if (held.file_count) line += " · " + std::to_string(*held.file_count) + " files";
          return with_detail(std::move(line), held.detail_level, held.detail);
        } else if constexpr (std::is_same_v<T, summary::McpCall>) {
          return with_detail(held.failed ? trimmed(held.text) : "✓ " + held.text, held.detail_level, held.detail);
        } else if constexpr (std::is_same_v<T, summary::Ran>) {
          if (held.background) {
            const std::string command = trimmed(held.command);
            return command.empty() ? "background" : "background: `" + command + "`";
          }
          const std::string url = trimmed(held.result);
          std::string line = "✓ Ran: `" + held.command + "`";
          if (!url.empty()) line += " | " + url;
          return with_detail(std::move(line), held.detail_level, held.detail);
        } else if constexpr (std::is_same_v<T, summary::BrowserAction> || std::is_same_v<T, summary::PlainText>) {
          return trimmed(held.text);
        } else if constexpr (std::is_same_v<T, summary::RepeatWarning>) {
          return "you called this " + std::to_string(held.count) +
                 "x already with the same request. Nothing will change. Find another path.";
        } else {
          return "";
        }
      },
      item);
}

std::string render_change_summary_lines(const std::vector<RoundSummaryItem>& items,
                                        const std::vector<std::string>& current_versions) {
  return join_lines(collect_change_summaries(items, current_versions));
}

std::string render_change_summary_for_call(std::string_view call_id,
                                           const std::map<std::string, std::vector<RoundSummaryItem>>& items,
                                           const std::vector<std::string>& current_versions) {
  auto found = items.find(std::string(call_id));
  return found == items.end() ? "" : render_change_summary_lines(found->second, current_versions);
}

std::vector<RoundSummaryItem> summarize_terminal_result(const Json& result) {
  std::vector<RoundSummaryItem> items;
  std::string command = string_member(result, "sanitizedCommand");
  if (command.empty()) command = string_member(result, "command");
  if (!command.empty()) {
    const auto run = read_tool_input_or_empty<TerminalResultFacts>(result);
    items.push_back(summary::Ran{.command = std::move(command),
                                 .result = first_detected_url(run),
                                 .background = is_terminal_still_live(run)});
  }
  if (records::is_non_empty_array_member(result, "inspectSeats") || records::is_non_empty_array_member(result, "deferredDepositBlocks")) {
    std::vector<std::string> paths = complete_seat_paths(result);
    if (paths.empty()) {
      if (const Json* listed = array_member(result, "inspectPaths")) {
        for (const Json& path : *listed) {
          if (!path.is_string()) continue;
          std::string text = trimmed(path.get_ref<const std::string&>());
          if (!text.empty()) add_once(paths, std::move(text));
        }
      }
    }
    std::sort(paths.begin(), paths.end());
    if (!paths.empty()) {
      items.push_back(summary::TerminalSeatedPaths{std::move(paths)});
    }
  }
  return items;
}

std::optional<std::string> terminal_control_verb_line(const Json& result) {
  const std::string verb = string_member(result, "terminalVerb");
  if (verb == "send") return "✓ Sent terminal input";
  if (verb == "read") return "✓ Read terminal";
  if (verb != "stop") return std::nullopt;
  const std::string command = string_member(result, "command");
  if (command.empty()) return "✓ Stopped terminal";
  return "✓ Stopped `" + truncate_chars(command, kStoppedCommandChars) + "`";
}

std::optional<std::string> render_query_fold_line(const Json& result) {
  if (!result.is_object()) return std::nullopt;
  auto fold = result.find("queryFold");
  if (fold == result.end() || !fold->is_boolean() || !fold->get<bool>()) return std::nullopt;
  std::vector<std::string> quoted;
  if (const Json* queries = array_member(result, "queries")) {
    for (const Json& query : *queries) {
      if (!query.is_string()) continue;
      const std::string text = trimmed(query.get_ref<const std::string&>());
      if (!text.empty()) quoted.push_back(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace));
    }
  }
  if (quoted.empty()) return std::nullopt;
  return "Result: 1 match for " + join_texts(quoted, ", ") + ".";
}

bool inspect_has_no_complete_seat(const Json& result) {
  const Json* seats = array_member(result, "inspectSeats");
  return !seats || std::none_of(seats->begin(), seats->end(), seat_is_complete);
}

std::string inline_inspect_text(const Json& result, const std::optional<std::string>& deposit_text) {
  std::vector<std::string> parts;
  if (auto fold = render_query_fold_line(result)) parts.push_back(std::move(*fold));
  if (deposit_text && !trim_white_space(*deposit_text).empty()) parts.push_back(*deposit_text);
  if (const Json* seats = array_member(result, "inspectSeats")) {
    for (const Json& entry : *seats) {
      const wire::InspectSeat seat = read_inspect_seat(entry);
      if (trim_white_space(seat.path).empty()) continue;
      if (!seat_is_complete(entry)) {
        parts.push_back(inspect_seat_status_line(seat));
      } else if (!seat_has_blocks(entry)) {
        parts.push_back(seat.path + ": inspect produced no file body.");
      }
    }
  }
  return parts.empty() ? "Inspect produced no file body." : join_texts(parts, "\n\n");
}

std::string current_versions_inspect_text(const Json& result) {
  std::vector<std::string> deposited;
  std::vector<std::string> empty_seat_lines;
  std::vector<std::string> other_seat_lines;
  if (const Json* seats = array_member(result, "inspectSeats")) {
    for (const Json& entry : *seats) {
      const wire::InspectSeat seat = read_inspect_seat(entry);
      if (!seat_is_complete(entry)) {
        other_seat_lines.push_back(inspect_seat_status_line(seat));
      } else if (seat_has_blocks(entry)) {
        if (!trim_white_space(seat.path).empty()) add_once(deposited, seat.path);
      } else {
        empty_seat_lines.push_back(inspect_seat_status_line(seat));
      }
    }
  }
  if (deposited.empty()) {
    const Json* blocks = array_member(result, "deferredDepositBlocks");
    if (!blocks || blocks->empty()) blocks = array_member(result, "depositBlocks");
    if (blocks) {
      for (const Json& block : *blocks) {
        if (!block.is_object()) continue;
        for (const char* key : {"path", "sourceFile", "sourceFilePath"}) {
          auto found = block.find(key);
          if (found == block.end()) continue;
          if (found->is_string()) {
            std::string path = trimmed(found->get_ref<const std::string&>());
            if (!path.empty()) add_once(deposited, std::move(path));
          }
          break;
        }
      }
    }
  }
  std::vector<std::string> parts;
  if (auto fold = render_query_fold_line(result)) parts.push_back(std::move(*fold));
  if (!deposited.empty()) {
    std::sort(deposited.begin(), deposited.end());
    parts.push_back(read_into_current_versions_line(deposited));
  }
  parts.insert(parts.end(), empty_seat_lines.begin(), empty_seat_lines.end());
  parts.insert(parts.end(), other_seat_lines.begin(), other_seat_lines.end());
  return parts.empty() ? "Inspect failed: no typed seat outcomes." : join_texts(parts, "\n\n");
}

}  // namespace quorvex::tools
