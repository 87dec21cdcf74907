#include "brain/observation_read.h"

namespace quorvex::brain {

std::span<const ObservationColumn> observation_text_columns() { return {}; }
std::span<const ObservationColumn> observation_integer_columns() { return {}; }
std::span<const ObservationColumn> observation_flag_columns() { return {}; }

Result<Json> read_observation_paths(store::Connection&, std::string_view, std::string_view) {
  return Json::array();
}
Result<Json> read_observation_files(store::Connection&, std::string_view, std::string_view) {
  return Json::array();
}
Result<Json> read_observation_blocks(store::Connection&, std::string_view, std::string_view) {
  return Json::array();
}
Result<Json> read_observation_entries(store::Connection&, std::string_view) { return Json::array(); }
Result<Json> read_observation_sources(store::Connection&, std::string_view) { return Json::array(); }

void insert_nonempty_array(Json& object, std::string_view key, Json array) {
  if (array.is_array() && !array.empty()) object[std::string(key)] = std::move(array);
}

struct ObservationReader::Statements {};

ObservationReader::ObservationReader(store::Connection& connection)
    : connection_(connection), statements_(std::make_unique<Statements>()) {}
ObservationReader::~ObservationReader() = default;

Result<std::optional<Json>> ObservationReader::read(std::string_view) { return std::optional<Json>(); }

Result<std::optional<Json>> read_event_observation(store::Connection& connection, std::string_view storage_id) {
  ObservationReader reader(connection);
  return reader.read(storage_id);
}

}  // namespace quorvex::brain
