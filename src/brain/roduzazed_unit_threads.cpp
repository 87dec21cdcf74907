#include "brain/roduzazed_unit_threads.h"

namespace quorvex::brain {

Result<std::vector<std::string>> bind_unit_threads(store::Connection&, std::string_view, std::string_view,
                                                   std::string_view) {
  return Err("not built yet");
}

Result<std::vector<std::string>> expand_job_threads(store::Connection&, const std::vector<std::string>&) {
  return Err("not built yet");
}

Result<std::vector<std::string>> archive_roduzazed_units(const std::filesystem::path&,
                                                         const std::vector<records::stored::RoduzazedUnitBind>&,
                                                         std::string_view, const std::set<std::string>&) {
  return Err("not built yet");
}

}  // namespace quorvex::brain
