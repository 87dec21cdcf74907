#include "agent/core/result_seats.h"

namespace quorvex::tools {

SeatPaths read_seat_paths(const Json& members) {
  SeatPaths asked;
  const Json* list = array_member(members, "inspectPaths");
  if (list == nullptr) return asked;
  for (const Json& path : *list) {
    if (path.is_string()) asked.paths.push_back(path.get_ref<const std::string&>());
  }
  return asked;
}

Json write_result_seat(const ResultSeat& seat) {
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

void write_result_seats(const ResultSeats& seats, Json& object) {
  Json written = Json::array();
  for (const ResultSeat& seat : seats.seats) written.push_back(write_result_seat(seat));
  object["inspectSeats"] = std::move(written);
  if (!seats.deferred_blocks.empty()) object["deferredDepositBlocks"] = seats.deferred_blocks;
}

}  // namespace quorvex::tools
