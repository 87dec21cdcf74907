#include "agent/core/round/file_seat.h"

#include <limits>

#include "agent/core/tool_wire_text.h"
#include "support/text.h"
#include "paths/path_forms.h"
#include "agent/core/arguments/tool_input.h"
#include "records/description.h"
#include "records/loose_readers.h"

namespace quorvex::tools::wire {
namespace {

std::optional<std::int64_t> signed_integer(const Json& value) {
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// A seat as its list holds it: texts as they are, numbers under either spelling as they came.
struct SeatEntry {
  std::string path;
  std::string status;
  std::string reason;
  std::optional<Json> appended_start;
  std::optional<Json> appended_start_snake;
  std::optional<Json> appended_end;
  std::optional<Json> appended_end_snake;
  std::optional<Json> total_lines;
  std::optional<Json> total_lines_snake;
  std::optional<Json> covered_end;
  std::optional<Json> covered_end_snake;
};

const records::RecordDescription<SeatEntry>& describe(records::Tag<SeatEntry>) {
  using R = SeatEntry;
  using records::Presence;
  using records::read_value_when_present;
  static const auto description =
      records::RecordDescription<R>("SeatEntry")
          .field("path", &R::path, Presence::kDefaulted, read_text_or_empty)
          .field("status", &R::status, Presence::kDefaulted, read_text_or_empty)
          .field("reason", &R::reason, Presence::kDefaulted, read_text_or_empty)
          .field("appendedStart", &R::appended_start, Presence::kDefaulted, read_value_when_present)
          .field("appended_start", &R::appended_start_snake, Presence::kDefaulted, read_value_when_present)
          .field("appendedEnd", &R::appended_end, Presence::kDefaulted, read_value_when_present)
          .field("appended_end", &R::appended_end_snake, Presence::kDefaulted, read_value_when_present)
          .field("totalLines", &R::total_lines, Presence::kDefaulted, read_value_when_present)
          .field("total_lines", &R::total_lines_snake, Presence::kDefaulted, read_value_when_present)
          .field("coveredEnd", &R::covered_end, Presence::kDefaulted, read_value_when_present)
          .field("covered_end", &R::covered_end_snake, Presence::kDefaulted, read_value_when_present);
  return description;
}

// The camelCase spelling's number when that key is there, else the snake_case one's.
std::optional<std::int64_t> seat_number(const std::optional<Json>& camel, const std::optional<Json>& snake) {
  const std::optional<Json>& found = camel ? camel : snake;
  if (!found) return std::nullopt;
  return signed_integer(*found);
}

std::string appended_lines(const wire::InspectSeat& seat) {
  std::string text = ": appended lines " + std::to_string(*seat.appended_start) + "-" +
                     std::to_string(*seat.appended_end);
  if (seat.total_lines) text += " of " + std::to_string(*seat.total_lines);
  return text;
}

}  // namespace

wire::InspectSeat read_inspect_seat(const Json& entry) {
  wire::InspectSeat seat;
  if (!entry.is_object()) return seat;
  const SeatEntry read = records::read_loose_record<SeatEntry>(entry);
  seat.path = paths::rooted_path_form_or_empty(read.path);
  seat.status = read.status;
  seat.reason = trimmed(read.reason);
  seat.appended_start = seat_number(read.appended_start, read.appended_start_snake);
  seat.appended_end = seat_number(read.appended_end, read.appended_end_snake);
  seat.total_lines = seat_number(read.total_lines, read.total_lines_snake);
  seat.covered_end = seat_number(read.covered_end, read.covered_end_snake);
  return seat;
}

wire::InspectSeat inspect_seat_of(const ResultSeat& report) {
  wire::InspectSeat seat;
  seat.path = paths::rooted_path_form_or_empty(report.path);
  seat.status = report.status;
  seat.reason = trimmed(report.reason);
  if (report.reports_lines) {
    seat.appended_start = report.appended_start;
    seat.appended_end = report.appended_end;
    seat.total_lines = report.total_lines;
    seat.covered_end = report.covered_end;
  }
  return seat;
}

std::string inspect_seat_status_line(const wire::InspectSeat& seat) {
  const std::string path = seat.path.empty() ? "(unknown path)" : seat.path;
  const bool appended = seat.appended_start && seat.appended_end;
  if (seat.status == "empty") return path + ": file exists but has no sealable body.";
  if (seat.status == "failed") return path + (seat.reason.empty() ? ": inspect failed." : ": " + seat.reason);
  if (seat.status == "partial" && appended) {
    return path + appended_lines(seat) + " — PARTIAL. CALL inspect_file again for next page.";
  }
  if (seat.status == "oversized") {
    // Found, but too large to seat: nothing of it was appended.
    std::string relative = path;
    while (relative.starts_with('/')) relative.erase(0, 1);
    return path + ": the file is there but too large to seat (over 2 MiB); no lines appended. Read it in "
                  "pages with the terminal, e.g. sed -n '1,400p' " + relative + ".";
  }
  if (seat.status == "missing") return path + ": no such file.";
  if (seat.status == "complete") {
    if (appended) return path + appended_lines(seat) + " — complete.";
    return path + ": already complete in CURRENT VERSIONS.";
  }
  if (seat.status == "directory") return path + ": directory, not a file.";
  return path + ": " + seat.status + ".";
}

}  // namespace quorvex::tools::wire
