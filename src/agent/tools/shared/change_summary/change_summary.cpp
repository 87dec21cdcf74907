#include "agent/tools/shared/change_summary/change_summary.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "paths/path_forms.h"
#include "records/loose_readers.h"
#include "support/json.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "agent/tools/shared/change_summary/text_fragment_lists.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::records {

template <>
struct Codec<tools::SummarySeat> {
  static void write(JsonWriter& writer, const tools::SummarySeat& seat) { writer.json(to_value(seat)); }
  static Json to_value(const tools::SummarySeat& seat) {
    return Json{{"path", seat.seat.path}, {"status", seat.seat.status}, {"hasBlocks", seat.has_blocks}};
  }
};
template <>
struct ValueSchema<tools::SummarySeat> {
  static Json schema() { return Json{{"type", "object"}}; }
};

}  // namespace quorvex::records

namespace quorvex::tools {
namespace {

using wire::InspectSeat;
using wire::inspect_seat_status_line;
using wire::read_inspect_seat;

constexpr std::size_t kStoppedCommandChars = 48;

// The line with its detail under it when the detail level shows it and the detail is not blank.
std::string with_detail(std::string line, std::uint8_t detail_level, std::string_view detail) {
  const std::string_view shown = trim_white_space(detail);
  if (detail_level == 0 || shown.empty()) return line;
  return line + "\n\n" + std::string(shown);
}

void add_once(std::vector<std::string>& list, std::string text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

// What a seat entry says of itself besides the seat.
struct SeatFlags {
  std::string status;  // trimmed
  bool has_blocks = false;
};

const records::RecordDescription<SeatFlags>& describe(records::Tag<SeatFlags>) {
  using records::Presence;
  static const auto description =
      records::RecordDescription<SeatFlags>("SeatFlags")
          .field("status", &SeatFlags::status, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("hasBlocks", &SeatFlags::has_blocks, Presence::kDefaulted, read_flag_or_false);
  return description;
}

records::ReadStatus read_seats(records::Deserializer& from, std::vector<SummarySeat>& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  out.clear();
  if (!value.is_array()) return {};
  for (const Json& entry : value) {
    const SeatFlags flags = records::read_loose_record<SeatFlags>(entry);
    out.push_back(SummarySeat{wire::read_inspect_seat(entry), flags.status == "complete", flags.has_blocks});
  }
  return {};
}

// The keys a deposit block may name its path by; the first present one counts.
struct BlockPathKeys {
  std::optional<std::string> path;
  std::optional<std::string> source_file;
  std::optional<std::string> source_file_path;
};

const records::RecordDescription<BlockPathKeys>& describe(records::Tag<BlockPathKeys>) {
  using R = BlockPathKeys;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("BlockPathKeys")
          .field("path", &R::path, Presence::kDefaulted, records::read_text_or_empty_when_present)
          .field("sourceFile", &R::source_file, Presence::kDefaulted, records::read_text_or_empty_when_present)
          .field("sourceFilePath", &R::source_file_path, Presence::kDefaulted,
                 records::read_text_or_empty_when_present);
  return description;
}

// The path one deposit block names.
std::optional<std::string> block_path(const Json& block) {
  if (!block.is_object()) return std::nullopt;
  const BlockPathKeys keys = records::read_loose_record<BlockPathKeys>(block);
  const std::optional<std::string>& named =
      keys.path ? keys.path : (keys.source_file ? keys.source_file : keys.source_file_path);
  if (!named) return std::nullopt;
  std::string path = trimmed(*named);
  if (path.empty()) return std::nullopt;
  return path;
}

// The path a held block names, as block_path reads the block's members.
std::optional<std::string> held_block_path(const records::DepositBlock& block) {
  std::string path = trimmed(block.sealed.path);
  if (path.empty()) return std::nullopt;
  return path;
}

records::ReadStatus read_deposit_block_paths(records::Deserializer& from, std::vector<std::optional<std::string>>& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  out.clear();
  if (!value.is_array()) return {};
  for (const Json& block : value) out.push_back(block_path(block));
  return {};
}

// The normalised, non-blank paths of the complete seats, once each, in seat order.
std::vector<std::string> complete_seat_paths(const ChangeSummaryFacts& result) {
  std::vector<std::string> paths;
  for (const SummarySeat& entry : result.inspect_seats) {
    if (!entry.complete) continue;
    if (!trim_white_space(entry.seat.path).empty()) add_once(paths, entry.seat.path);
  }
  return paths;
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
          return with_detail("✓ Researched: " + join_quoted_texts(held.queries), held.detail_level, held.detail);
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

const records::RecordDescription<ChangeSummaryFacts>& describe(records::Tag<ChangeSummaryFacts>) {
  using R = ChangeSummaryFacts;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ChangeSummaryFacts")
          .field("sanitizedCommand", &R::sanitized_command, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("command", &R::command, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("terminalVerb", &R::terminal_verb, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("queryFold", &R::query_fold, Presence::kDefaulted, read_flag_or_false)
          .field("queries", &R::queries, Presence::kDefaulted, read_trimmed_text_list)
          .field("inspectSeats", &R::inspect_seats, Presence::kDefaulted, read_seats)
          .field("inspectPaths", &R::inspect_paths, Presence::kDefaulted, read_trimmed_text_list)
          .field("deferredDepositBlocks", &R::deferred_deposit_blocks, Presence::kDefaulted, read_deposit_block_paths)
          .field(kHandoffDepositKey, &R::deposit_blocks, Presence::kDefaulted, read_deposit_block_paths);
  return description;
}

SummarySeat summary_seat_of(const ResultSeat& seat) {
  return SummarySeat{wire::inspect_seat_of(seat), trimmed(seat.status) == "complete", seat.has_blocks};
}

ChangeSummaryFactsOf::ChangeSummaryFactsOf(const ToolResult& result)
    : facts_(result.answer_as<ChangeSummaryFacts>()) {
  if (facts_ != nullptr && !result.seats && !result.handoff) return;
  ChangeSummaryFacts& facts =
      laid_.emplace(facts_ != nullptr ? *facts_ : read_tool_input_or_empty<ChangeSummaryFacts>(result.body));
  facts_ = &facts;
  if (result.handoff) {
    facts.deposit_blocks.clear();
    for (const Json& block : result.handoff->blocks) facts.deposit_blocks.push_back(block_path(block));
  }
  if (!result.seats) return;
  const ResultSeats& seats = *result.seats;
  if (seats.lists_seats) {
    facts.inspect_seats.clear();
    for (const ResultSeat& seat : seats.seats) facts.inspect_seats.push_back(summary_seat_of(seat));
  }
  if (!seats.deferred_blocks.empty() || seats.lists_empty_blocks) {
    facts.deferred_deposit_blocks.clear();
    for (const records::DepositBlock& block : seats.deferred_blocks) {
      facts.deferred_deposit_blocks.push_back(held_block_path(block));
    }
  }
}

std::vector<RoundSummaryItem> summarize_terminal_result(const ChangeSummaryFacts& result,
                                                        const TerminalResultFacts& run) {
  std::vector<RoundSummaryItem> items;
  const std::string& command = result.sanitized_command.empty() ? result.command : result.sanitized_command;
  if (!command.empty()) {
    items.push_back(summary::Ran{.command = command,
                                 .result = first_detected_url(run),
                                 .background = is_terminal_still_live(run)});
  }
  if (!result.inspect_seats.empty() || !result.deferred_deposit_blocks.empty()) {
    std::vector<std::string> paths = complete_seat_paths(result);
    if (paths.empty()) {
      for (const std::string& path : result.inspect_paths) add_once(paths, path);
    }
    std::sort(paths.begin(), paths.end());
    if (!paths.empty()) {
      items.push_back(summary::TerminalSeatedPaths{std::move(paths)});
    }
  }
  return items;
}

std::optional<std::string> terminal_control_verb_line(const ChangeSummaryFacts& result) {
  const std::string& verb = result.terminal_verb;
  if (verb == "send") return "✓ Sent terminal input";
  if (verb == "read") return "✓ Read terminal";
  if (verb != "stop") return std::nullopt;
  if (result.command.empty()) return "✓ Stopped terminal";
  return "✓ Stopped `" + truncate_chars(result.command, kStoppedCommandChars) + "`";
}

std::optional<std::string> render_query_fold_line(const ChangeSummaryFacts& result) {
  if (!result.query_fold) return std::nullopt;
  std::vector<std::string> quoted;
  for (const std::string& query : result.queries) {
    quoted.push_back(Json(query).dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  if (quoted.empty()) return std::nullopt;
  return "Result: 1 match for " + join_texts(quoted, ", ") + ".";
}

bool inspect_has_no_complete_seat(const ChangeSummaryFacts& result) {
  return std::none_of(result.inspect_seats.begin(), result.inspect_seats.end(),
                      [](const SummarySeat& entry) { return entry.complete; });
}

std::string inline_inspect_text(const ChangeSummaryFacts& result, const std::optional<std::string>& deposit_text) {
  std::vector<std::string> parts;
  if (auto fold = render_query_fold_line(result)) parts.push_back(std::move(*fold));
  if (deposit_text && !trim_white_space(*deposit_text).empty()) parts.push_back(*deposit_text);
  for (const SummarySeat& entry : result.inspect_seats) {
    if (trim_white_space(entry.seat.path).empty()) continue;
    if (!entry.complete) {
      parts.push_back(inspect_seat_status_line(entry.seat));
    } else if (!entry.has_blocks) {
      parts.push_back(entry.seat.path + ": inspect produced no file body.");
    }
  }
  return parts.empty() ? "Inspect produced no file body." : join_texts(parts, "\n\n");
}

std::string current_versions_inspect_text(const ChangeSummaryFacts& result) {
  std::vector<std::string> deposited;
  std::vector<std::string> empty_seat_lines;
  std::vector<std::string> other_seat_lines;
  for (const SummarySeat& entry : result.inspect_seats) {
    if (!entry.complete) {
      other_seat_lines.push_back(inspect_seat_status_line(entry.seat));
    } else if (entry.has_blocks) {
      if (!trim_white_space(entry.seat.path).empty()) add_once(deposited, entry.seat.path);
    } else {
      empty_seat_lines.push_back(inspect_seat_status_line(entry.seat));
    }
  }
  if (deposited.empty()) {
    const auto& blocks = result.deferred_deposit_blocks.empty() ? result.deposit_blocks : result.deferred_deposit_blocks;
    for (const std::optional<std::string>& path : blocks) {
      if (path) add_once(deposited, *path);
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
