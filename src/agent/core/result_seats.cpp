#include "agent/core/result_seats.h"

#include <utility>

#include "agent/core/deposit_block_json.h"
#include "agent/core/taken_members.h"

namespace quorvex::tools {
namespace {

// The member `key` of `object`, or null.
const Json* member_of(const Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A seat number as write_result_seat writes it: null, or an integer in the signed 64-bit range.
bool read_seat_number(const Json* value, std::optional<std::int64_t>& out) {
  if (value == nullptr) return false;
  if (value->is_null()) return true;
  if (!is_written_int64(*value)) return false;
  out = value->get<std::int64_t>();
  return true;
}

// A text member written only when not empty: absent, or a text that is not empty.
bool read_written_text(const Json* value, std::string& out, std::size_t& members) {
  if (value == nullptr) return true;
  if (!value->is_string() || value->get_ref<const std::string&>().empty()) return false;
  out = value->get<std::string>();
  ++members;
  return true;
}

// One entry of "inspectSeats" when write_result_seat writes it back the same, member for member.
std::optional<ResultSeat> read_written_seat(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const Json* path = member_of(entry, "path");
  const Json* status = member_of(entry, "status");
  const Json* has_blocks = member_of(entry, "hasBlocks");
  if (path == nullptr || !path->is_string() || status == nullptr || !status->is_string() || has_blocks == nullptr ||
      !has_blocks->is_boolean()) {
    return std::nullopt;
  }
  ResultSeat seat;
  seat.path = path->get<std::string>();
  seat.status = status->get<std::string>();
  seat.has_blocks = has_blocks->get<bool>();
  std::size_t members = 3;
  const Json* numbers[] = {member_of(entry, "appendedStart"), member_of(entry, "appendedEnd"),
                           member_of(entry, "totalLines"), member_of(entry, "coveredEnd")};
  seat.reports_lines = numbers[0] != nullptr;
  if (seat.reports_lines) {
    if (!read_seat_number(numbers[0], seat.appended_start) || !read_seat_number(numbers[1], seat.appended_end) ||
        !read_seat_number(numbers[2], seat.total_lines) || !read_seat_number(numbers[3], seat.covered_end)) {
      return std::nullopt;
    }
    members += 4;
  }
  if (!read_written_text(member_of(entry, "contentFingerprint"), seat.content_fingerprint, members) ||
      !read_written_text(member_of(entry, "reason"), seat.reason, members) || members != entry.size()) {
    return std::nullopt;
  }
  return seat;
}

// A seat number as its readers read it: an integer in the signed 64-bit range, else none.
std::optional<std::int64_t> loose_seat_number(const Json* value) {
  if (value == nullptr || !is_written_int64(*value)) return std::nullopt;
  return value->get<std::int64_t>();
}

// The number under the camel-case key when it is there, else under the snake-case one.
std::optional<std::int64_t> loose_seat_number(const Json& entry, const char* camel, const char* snake) {
  const Json* value = member_of(entry, camel);
  return loose_seat_number(value != nullptr ? value : member_of(entry, snake));
}

// The text of a member, or empty.
std::string loose_text(const Json& entry, const char* key) {
  const Json* value = member_of(entry, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// One entry of "inspectSeats" of another shape: what its readers read of it, and the entry as it came.
ResultSeat read_seat_as_written(const Json& entry) {
  ResultSeat seat;
  seat.as_written = entry;
  if (!entry.is_object()) {
    seat.is_report = false;
    seat.names_path = false;
    return seat;
  }
  const Json* path = member_of(entry, "path");
  seat.names_path = path != nullptr && path->is_string();
  if (seat.names_path) seat.path = path->get<std::string>();
  seat.status = loose_text(entry, "status");
  seat.reason = loose_text(entry, "reason");
  seat.content_fingerprint = loose_text(entry, "contentFingerprint");
  const Json* has_blocks = member_of(entry, "hasBlocks");
  seat.has_blocks = has_blocks != nullptr && has_blocks->is_boolean() && has_blocks->get<bool>();
  seat.appended_start = loose_seat_number(entry, "appendedStart", "appended_start");
  seat.appended_end = loose_seat_number(entry, "appendedEnd", "appended_end");
  seat.total_lines = loose_seat_number(entry, "totalLines", "total_lines");
  seat.covered_end = loose_seat_number(entry, "coveredEnd", "covered_end");
  return seat;
}

ResultSeat read_seat(const Json& entry) {
  std::optional<ResultSeat> written = read_written_seat(entry);
  return written ? std::move(*written) : read_seat_as_written(entry);
}

}  // namespace

SeatPaths read_seat_paths(const Json& members) {
  SeatPaths asked;
  const Json* list = array_member(members, "inspectPaths");
  if (list == nullptr) return asked;
  for (const Json& path : *list) {
    if (path.is_string()) asked.paths.push_back(path.get_ref<const std::string&>());
  }
  return asked;
}

ResultSeats asked_path_seats(const std::vector<std::string>& paths) {
  ResultSeats seats;
  seats.seats.reserve(paths.size());
  for (const std::string& path : paths) seats.seats.push_back(read_seat_as_written(Json(path)));
  return seats;
}

Json write_result_seat(const ResultSeat& seat) {
  if (seat.as_written) return *seat.as_written;
  const auto number = [](const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); };
  Json object = {{"path", seat.path}, {"status", seat.status}, {"hasBlocks", seat.has_blocks}};
  if (seat.reports_lines) {
    object.update(Json{{"appendedStart", number(seat.appended_start)},
                       {"appendedEnd", number(seat.appended_end)},
                       {"totalLines", number(seat.total_lines)},
                       {"coveredEnd", number(seat.covered_end)}});
  }
  if (!seat.content_fingerprint.empty()) object.emplace("contentFingerprint", seat.content_fingerprint);
  if (!seat.reason.empty()) object["reason"] = seat.reason;
  return object;
}

std::optional<ResultSeats> take_result_seats(Json& members) {
  auto taken = take_listed_members<ResultSeat>(members, "inspectSeats", "deferredDepositBlocks", read_seat);
  if (!taken) return std::nullopt;
  ResultSeats seats;
  seats.seats = std::move(taken->entries);
  seats.deferred_blocks = read_deposit_blocks(taken->blocks);
  seats.lists_seats = taken->listed;
  seats.lists_empty_blocks = taken->blocks_listed && seats.deferred_blocks.empty();
  return seats;
}

void write_result_seats(const ResultSeats& seats, Json& object) {
  if (seats.lists_seats) {
    Json written = Json::array();
    for (const ResultSeat& seat : seats.seats) written.push_back(write_result_seat(seat));
    object["inspectSeats"] = std::move(written);
  }
  if (!seats.deferred_blocks.empty() || seats.lists_empty_blocks) {
    object["deferredDepositBlocks"] = write_deposit_blocks(seats.deferred_blocks);
  }
}

}  // namespace quorvex::tools
