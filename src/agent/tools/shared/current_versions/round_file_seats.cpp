#include "agent/tools/shared/current_versions/round_file_seats.h"

#include <algorithm>
#include <string_view>

#include "paths/path_forms.h"
#include "support/text.h"
#include "agent/tools/shared/current_versions/deposit_block.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/shared/file_view/giant_base64.h"
#include "workspace/index_file_policy.h"

namespace quorvex::tools::wire {
namespace {

Json optional_number(const std::optional<std::int64_t>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The own paths of a result: its "inspectPaths" strings normalised, blanks dropped.
std::vector<std::string> own_inspect_paths(const Json& result) {
  std::vector<std::string> paths;
  const Json* inspect_paths = find_member(result, "inspectPaths");
  if (inspect_paths == nullptr || !inspect_paths->is_array()) return paths;
  for (const Json& path : *inspect_paths) {
    if (!path.is_string()) continue;
    std::string normalised = paths::rooted_path_form_or_empty(path.get_ref<const std::string&>());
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

std::uint64_t block_size_key(const Json& block) {
  if (const Json* content = find_member(block, "content"); content != nullptr && content->is_string()) {
    return content->get_ref<const std::string&>().size();
  }
  const Json* total = find_member(block, "totalLines");
  if (total == nullptr) total = find_member(block, "total_lines");
  if (total != nullptr && total->is_number_integer() && total->get<std::int64_t>() >= 1) {
    return total->get<std::uint64_t>();
  }
  return 0;
}

// Style sheets first, largest first (stable), then the other blocks in their order.
std::vector<Json> style_sheets_first(std::vector<Json> blocks) {
  std::stable_partition(blocks.begin(), blocks.end(),
                        [](const Json& block) { return is_style_sheet(read_block_source_path(block)); });
  const auto sheets_end = std::find_if(blocks.begin(), blocks.end(), [](const Json& block) {
    return !is_style_sheet(read_block_source_path(block));
  });
  std::stable_sort(blocks.begin(), sheets_end,
                   [](const Json& a, const Json& b) { return block_size_key(a) > block_size_key(b); });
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

bool result_wants_inspect_seats(const ToolResult& result) {
  const std::string& kind = result.wire_kind;
  if (kind == "inspect") return true;
  if (kind != "terminal" && kind != "mutation") return false;
  const Json* paths = result.member("inspectPaths");
  if (paths == nullptr || !paths->is_array()) return false;
  return std::any_of(paths->begin(), paths->end(), [](const Json& path) {
    return path.is_string() && !trim_white_space(path.get_ref<const std::string&>()).empty();
  });
}

Json inspect_seat_object(const InspectSeat& seat) {
  Json object = {{"path", paths::rooted_path_form_or_empty(seat.path)},
                 {"status", seat.status},
                 {"hasBlocks", !seat.blocks.empty()},
                 {"appendedStart", optional_number(seat.appended_start)},
                 {"appendedEnd", optional_number(seat.appended_end)},
                 {"totalLines", optional_number(seat.total_lines)},
                 {"coveredEnd", optional_number(seat.covered_end)}};
  if (!seat.blocks.empty()) {
    std::string fingerprint = deposit_block_fingerprint(seat.blocks.front());
    if (!fingerprint.empty()) object["contentFingerprint"] = std::move(fingerprint);
  }
  return object;
}

Json failed_inspect_seat_object(const std::string& path) {
  return {{"path", paths::rooted_path_form_or_empty(path)}, {"status", "failed"}, {"hasBlocks", false}};
}

std::vector<Json> inspect_seats_json(const std::vector<InspectSeat>& seats) {
  std::vector<Json> out;
  for (const InspectSeat& seat : seats) out.push_back(inspect_seat_object(seat));
  return out;
}

std::vector<Json> failed_inspect_seats_json(const std::vector<std::string>& paths) {
  std::vector<Json> out;
  for (const std::string& path : paths) out.push_back(failed_inspect_seat_object(path));
  return out;
}

void annotate_inspect_results(std::vector<ToolResult>& results, const std::vector<Json>& seats,
                              const std::vector<Json>& deferred) {
  for (ToolResult& result : results) {
    if (!result_wants_inspect_seats(result)) continue;
    const std::vector<std::string> own = own_inspect_paths(result.body);
    if (own.empty()) continue;
    Json own_seats = Json::array();
    for (const Json& seat : seats) {
      const Json* path = find_member(seat, "path");
      if (path != nullptr && path->is_string() &&
          contains(own, paths::rooted_path_form_or_empty(path->get<std::string>()))) {
        own_seats.push_back(seat);
      }
    }
    std::vector<Json> own_deferred;
    for (const Json& block : deferred) {
      if (contains(own, read_block_source_path(block))) own_deferred.push_back(block);
    }
    result.body["inspectSeats"] = std::move(own_seats);
    if (!own_deferred.empty()) result.body["deferredDepositBlocks"] = style_sheets_first(std::move(own_deferred));
  }
}

void prepare_seat_block(Json& block) {
  if (!block.is_object()) return;
  const auto content_member = block.find("content");
  if (content_member == block.end() || !content_member->is_string() ||
      content_member->get_ref<const std::string&>().empty())
    return;
  const std::string content = content_member->get<std::string>();

  const Json* given = find_member(block, "contentFingerprint");
  if (given == nullptr) given = find_member(block, "content_fingerprint");
  const bool well_formed = given != nullptr && given->is_string() &&
                           !trim_white_space(given->get_ref<const std::string&>()).empty() &&
                           given->get_ref<const std::string&>().find(':') != std::string::npos;
  if (!well_formed) block["contentFingerprint"] = workspace::compute_content_fingerprint(content);

  const Json* total_member = find_member(block, "totalLines");
  const std::int64_t total = total_member != nullptr && total_member->is_number_integer()
                                 ? total_member->get<std::int64_t>()
                                 : workspace::count_lines(content);
  const ElidedView view = elide_giant_base64(content);
  std::string shown;
  if (total <= kSeatBlockMaxLines) {
    shown = view.text;
  } else {
    const Json* path_member = find_member(block, "path");
    const std::string path =
        path_member != nullptr && path_member->is_string() ? path_member->get<std::string>() : std::string();
    const std::string limit = std::to_string(kSeatBlockMaxLines);
    const std::string next = std::to_string(kSeatBlockMaxLines + 1);
    shown = first_lines(view.text, kSeatBlockMaxLines) + "\n\n" + path + " is " + std::to_string(total) +
            " lines; lines 1-" + limit + " shown above. To read lines " + next + "-" + std::to_string(total) +
            ", run: sed -n '" + next + ",$p' " + path +
            " \u2014 sed bypasses inspect; cat would re-dump the whole file.";
  }
  if (shown != content) block["content"] = std::move(shown);
}

std::optional<Json> collect_block_fingerprints(const ToolResult& result) {
  Json map = Json::object();
  for (std::string_view key : {"deferredDepositBlocks", "depositBlocks", "resultFileBlocks"}) {
    const Json* blocks = result.member(key);
    if (blocks == nullptr || !blocks->is_array()) continue;
    for (const Json& block : *blocks) {
      const std::string path = read_block_source_path(block);
      const std::string fingerprint = deposit_block_fingerprint(block);
      if (!path.empty() && !fingerprint.empty()) map[path] = fingerprint;
    }
  }
  if (map.empty()) return std::nullopt;
  return map;
}

std::vector<std::string> collect_round_inspect_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  for (const ToolResult& result : results) {
    if (!result_wants_inspect_seats(result)) continue;
    const Json* inspect_paths = result.member("inspectPaths");
    if (inspect_paths == nullptr || !inspect_paths->is_array()) continue;
    for (const Json& path : *inspect_paths) {
      if (!path.is_string()) continue;
      std::string text = trimmed(path.get_ref<const std::string&>());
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
  for (Json& block : outcome.blocks) prepare_seat_block(block);
  for (InspectSeat& seat : outcome.seats) {
    for (Json& block : seat.blocks) prepare_seat_block(block);
  }
  if (inspect_paths.empty()) return;
  std::vector<std::string> asked;
  for (const std::string& path : inspect_paths) asked.push_back(paths::rooted_path_form_or_empty(path));
  std::vector<std::string> changed;
  for (const std::string& path : changed_paths) changed.push_back(paths::rooted_path_form_or_empty(path));
  std::vector<Json> deferred;
  for (const Json& block : outcome.blocks) {
    const std::string path = read_block_source_path(block);
    if (!path.empty() && contains(asked, path) && !contains(changed, path)) deferred.push_back(block);
  }
  annotate_inspect_results(results, inspect_seats_json(outcome.seats), deferred);
}

void seat_failed_inspection(std::vector<ToolResult>& results, const std::vector<std::string>& inspect_paths) {
  if (inspect_paths.empty()) return;
  annotate_inspect_results(results, failed_inspect_seats_json(inspect_paths), {});
}

}  // namespace quorvex::tools::wire
