#include "agent/current_versions/round_file_seats.h"

#include <algorithm>
#include <string_view>

#include "agent/core/result_outcome.h"
#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/deposit_block.h"
#include "agent/file_view/giant_base64.h"
#include "paths/path_forms.h"
#include "support/text.h"
#include "workspace/index_file_policy.h"

namespace quorvex::tools::wire {
namespace {

// The own paths of a result: its "inspectPaths" texts normalised, blanks dropped.
std::vector<std::string> own_inspect_paths(const ToolResult& result) {
  std::vector<std::string> paths;
  for (const std::string& path : inspect_path_texts(result)) {
    std::string normalised = paths::rooted_path_form_or_empty(path);
    if (!normalised.empty()) paths.push_back(std::move(normalised));
  }
  return paths;
}

bool contains(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

bool is_style_sheet(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return ascii_lower(name.substr(dot + 1)) == "css";
}

// The normal form of the path a sealed block names; empty when none.
std::string block_source_path(const records::SealedBlock& block) {
  return paths::rooted_path_form_or_empty(block.path);
}

// Style sheets first, largest body first (stable), then the other blocks in their order.
std::vector<records::SealedBlock> style_sheets_first(std::vector<records::SealedBlock> blocks) {
  const auto sheets_end = std::stable_partition(blocks.begin(), blocks.end(), [](const records::SealedBlock& block) {
    return is_style_sheet(block_source_path(block));
  });
  std::stable_sort(blocks.begin(), sheets_end, [](const records::SealedBlock& a, const records::SealedBlock& b) {
    return a.content.size() > b.content.size();
  });
  return blocks;
}

// The view's lines (a final "\n" opens no empty line), the first `limit` of them joined by "\n".
std::string first_lines(std::string_view text, std::int64_t limit) {
  std::string kept;
  std::int64_t taken = 0;
  std::size_t start = 0;
  while (start < text.size() && taken < limit) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (taken > 0) kept += '\n';
    kept.append(text.substr(start, end - start));
    ++taken;
    start = end + 1;
  }
  return kept;
}

}  // namespace

std::vector<std::string> inspect_path_texts(const ToolResult& result) {
  if (const SeatPaths* asked = result.answer_as<SeatPaths>()) return asked->paths;
  return read_seat_paths(result.body).paths;
}

bool result_wants_inspect_seats(const ToolResult& result) {
  const std::string& kind = result.wire_kind;
  if (kind == "inspect") return true;
  if (kind != "terminal" && kind != "mutation") return false;
  const std::vector<std::string> paths = inspect_path_texts(result);
  return std::any_of(paths.begin(), paths.end(), [](const std::string& path) { return !trim_white_space(path).empty(); });
}

SeatReport report_inspect_seat(const InspectSeat& seat) {
  SeatReport report;
  report.path = paths::rooted_path_form_or_empty(seat.path);
  report.status = seat.status;
  report.has_blocks = !seat.blocks.empty();
  report.appended_start = seat.appended_start;
  report.appended_end = seat.appended_end;
  report.total_lines = seat.total_lines;
  report.covered_end = seat.covered_end;
  if (!seat.blocks.empty()) report.content_fingerprint = trimmed(seat.blocks.front().content_fingerprint);
  return report;
}

SeatReport report_failed_seat(const std::string& path) {
  SeatReport report;
  report.path = paths::rooted_path_form_or_empty(path);
  report.status = "failed";
  report.reports_lines = false;
  return report;
}

std::vector<SeatReport> report_inspect_seats(const std::vector<InspectSeat>& seats) {
  std::vector<SeatReport> out;
  for (const InspectSeat& seat : seats) out.push_back(report_inspect_seat(seat));
  return out;
}

std::vector<SeatReport> report_failed_seats(const std::vector<std::string>& paths) {
  std::vector<SeatReport> out;
  for (const std::string& path : paths) out.push_back(report_failed_seat(path));
  return out;
}

Json write_seat_report(const SeatReport& report) { return write_result_seat(report); }

void annotate_inspect_results(std::vector<ToolResult>& results, const std::vector<SeatReport>& seats,
                              const std::vector<records::SealedBlock>& deferred) {
  for (ToolResult& result : results) {
    if (!result_wants_inspect_seats(result)) continue;
    const std::vector<std::string> own = own_inspect_paths(result);
    if (own.empty()) continue;
    // A seat that failed with its call says why: the refusal the call itself names.
    const std::string reason = result_outcome(result).error;
    std::vector<ResultSeat> own_seats;
    for (const SeatReport& seat : seats) {
      if (!contains(own, paths::rooted_path_form_or_empty(seat.path))) continue;
      ResultSeat kept = seat;
      if (seat.status == "failed" && !reason.empty()) kept.reason = reason;
      own_seats.push_back(std::move(kept));
    }
    std::vector<records::SealedBlock> own_deferred;
    for (const records::SealedBlock& block : deferred) {
      if (contains(own, block_source_path(block))) own_deferred.push_back(block);
    }
    ResultSeats& kept = result.seats ? *result.seats : result.seats.emplace();
    kept.seats = std::move(own_seats);
    kept.lists_seats = true;
    if (!own_deferred.empty()) {
      kept.deferred_blocks = deposit_blocks_of(style_sheets_first(std::move(own_deferred)));
      kept.lists_empty_blocks = false;
    }
  }
}

void prepare_seat_block(records::SealedBlock& block) {
  if (block.content.empty()) return;
  const std::string content = block.content;

  if (block.content_fingerprint.find(':') == std::string::npos) {
    block.content_fingerprint = workspace::compute_content_fingerprint(content);
  }

  const std::int64_t block_lines = workspace::count_lines(content);
  const std::int64_t total = block.total_lines ? std::max(*block.total_lines, block_lines) : block_lines;
  const std::string& path = block.path;
  const std::int64_t start = std::max<std::int64_t>(block.start.value_or(1), 1);
  const ElidedView view = elide_giant_base64(content);
  std::string shown;
  // What is shown decides: a block of a few lines of a long file is never cut.
  if (block_lines <= kSeatBlockMaxLines) {
    shown = view.text;
  } else {
    const std::int64_t shown_end = start + kSeatBlockMaxLines - 1;
    const std::int64_t block_end = start + block_lines - 1;
    const std::string next = std::to_string(shown_end + 1);
    // To the file's end, or to the end of the range the block held.
    const bool to_file_end = block_end >= total;
    const std::string last = std::to_string(to_file_end ? total : block_end);
    shown = first_lines(view.text, kSeatBlockMaxLines) + "\n\n" + path + " is " + std::to_string(total) +
            " lines; lines " + std::to_string(start) + "-" + std::to_string(shown_end) +
            " shown above. To read lines " + next + "-" + last + ", run: sed -n '" + next + "," +
            (to_file_end ? std::string("$") : last) + "p' " + path +
            " \u2014 sed bypasses inspect; cat would re-dump the whole file.";
    // The block's range tells the lines shown, of how many.
    block.start = start;
    block.end = shown_end;
    block.total_lines = total;
  }
  if (shown != content) block.content = std::move(shown);
}

std::optional<Json> collect_block_fingerprints(const ToolResult& result) {
  Json map = Json::object();
  const auto put = [&map](const std::string& path, const std::string& fingerprint) {
    if (!path.empty() && !fingerprint.empty()) map[path] = fingerprint;
  };
  const auto take = [&put](std::span<const records::DepositBlock> blocks) {
    for (const records::DepositBlock& block : blocks) put(block.sealed.path, block.sealed.content_fingerprint);
  };
  take(result_deferred_blocks(result));
  for (const Json& block : result_handoff_blocks(result)) {
    put(read_block_source_path(block), deposit_block_fingerprint(block));
  }
  take(result_file_blocks(result));
  if (map.empty()) return std::nullopt;
  return map;
}

std::vector<std::string> collect_round_inspect_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  for (const ToolResult& result : results) {
    if (!result_wants_inspect_seats(result)) continue;
    for (const std::string& path : inspect_path_texts(result)) {
      std::string text = trimmed(path);
      if (!text.empty() && !contains(paths, text)) paths.push_back(std::move(text));
    }
  }
  return paths;
}

std::vector<std::string> inspect_request_paths(const std::vector<std::string>& inspect_paths,
                                               const std::vector<std::string>& changed_paths) {
  std::vector<std::string> request = inspect_paths;
  for (const std::string& path : changed_paths) {
    if (!contains(request, path)) request.push_back(path);
  }
  return request;
}

void seat_inspect_outcome(std::vector<ToolResult>& results, InspectOutcome& outcome,
                          const std::vector<std::string>& inspect_paths,
                          const std::vector<std::string>& changed_paths) {
  for (records::SealedBlock& block : outcome.blocks) prepare_seat_block(block);
  for (InspectSeat& seat : outcome.seats) {
    for (records::SealedBlock& block : seat.blocks) prepare_seat_block(block);
  }
  if (inspect_paths.empty()) return;
  std::vector<std::string> asked;
  for (const std::string& path : inspect_paths) asked.push_back(paths::rooted_path_form_or_empty(path));
  std::vector<std::string> changed;
  for (const std::string& path : changed_paths) changed.push_back(paths::rooted_path_form_or_empty(path));
  std::vector<records::SealedBlock> deferred;
  for (const records::SealedBlock& block : outcome.blocks) {
    const std::string path = block_source_path(block);
    if (!path.empty() && contains(asked, path) && !contains(changed, path)) deferred.push_back(block);
  }
  annotate_inspect_results(results, report_inspect_seats(outcome.seats), deferred);
}

void seat_failed_inspection(std::vector<ToolResult>& results, const std::vector<std::string>& inspect_paths) {
  if (inspect_paths.empty()) return;
  annotate_inspect_results(results, report_failed_seats(inspect_paths), {});
}

}  // namespace quorvex::tools::wire
