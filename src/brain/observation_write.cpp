#include "brain/observation_write.h"

namespace quorvex::brain {

struct ObservationWriter::Statements {};

ObservationWriter::ObservationWriter(store::Connection& connection)
    : connection_(connection), statements_(std::make_unique<Statements>()) {}
ObservationWriter::~ObservationWriter() = default;

Status ObservationWriter::upsert(std::string_view, const Json*) { return Err{"not implemented"}; }
Status ObservationWriter::file_changes(std::string_view, std::string_view, const Json*) {
  return Err{"not implemented"};
}
Status ObservationWriter::paths(std::string_view, std::string_view, const Json*) { return Err{"not implemented"}; }
Status ObservationWriter::blocks(std::string_view, std::string_view, const Json*) { return Err{"not implemented"}; }
Status ObservationWriter::entries(std::string_view, const Json*) { return Err{"not implemented"}; }
Status ObservationWriter::sources(std::string_view, const Json*) { return Err{"not implemented"}; }

Status upsert_raw_event_observation(store::Connection& c, std::string_view s, const Json* o) {
  return ObservationWriter(c).upsert(s, o);
}
Status write_observation_file_changes(store::Connection& c, std::string_view s, std::string_view r, const Json* l) {
  return ObservationWriter(c).file_changes(s, r, l);
}
Status write_observation_paths(store::Connection& c, std::string_view s, std::string_view r, const Json* l) {
  return ObservationWriter(c).paths(s, r, l);
}
Status write_observation_blocks(store::Connection& c, std::string_view s, std::string_view r, const Json* l) {
  return ObservationWriter(c).blocks(s, r, l);
}
Status write_observation_entries(store::Connection& c, std::string_view s, const Json* l) {
  return ObservationWriter(c).entries(s, l);
}
Status write_observation_sources(store::Connection& c, std::string_view s, const Json* l) {
  return ObservationWriter(c).sources(s, l);
}

}  // namespace quorvex::brain
