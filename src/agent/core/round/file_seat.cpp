#include "agent/core/round/file_seat.h"

#include <limits>

#include "agent/core/tool_wire_text.h"
#include "paths/path_forms.h"
#include "records/member_readers.h"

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

std::optional<std::int64_t> seat_number(const Json& entry, const char* camel, const char* snake) {
  auto found = entry.find(camel);
  if (found == entry.end()) found = entry.find(snake);
  if (found == entry.end()) return std::nullopt;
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
  seat.path = paths::rooted_path_form_or_empty(records::exact_string_member(entry, "path"));
  seat.status = records::exact_string_member(entry, "status");
  seat.appended_start = seat_number(entry, "appendedStart", "appended_start");
  seat.appended_end = seat_number(entry, "appendedEnd", "appended_end");
  seat.total_lines = seat_number(entry, "totalLines", "total_lines");
  seat.covered_end = seat_number(entry, "coveredEnd", "covered_end");
  return seat;
}

std::string inspect_seat_status_line(const wire::InspectSeat& seat) {
  const std::string path = seat.path.empty() ? "(unknown path)" : seat.path;
  const bool appended = seat.appended_start && seat.appended_end;
  if (seat.status == "empty") return path + ": file exists but has no sealable body.";
  if (seat.status == "failed") return path + ": inspect failed.";
  if (seat.status == "partial" && appended) {
    return path + appended_lines(seat) + " — PARTIAL. CALL inspect_file again for next page.";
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
