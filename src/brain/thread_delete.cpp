#include "brain/thread_delete.h"

namespace quorvex::brain {

Result<std::vector<std::string>> delete_brain_threads(const std::filesystem::path&, const std::vector<std::string>&,
                                                      const std::optional<Json>&, std::string_view, std::string_view,
                                                      const std::set<std::string>&) {
  return Err("not built yet");
}

Result<std::vector<std::string>> set_thread_archive_status(const std::filesystem::path&, std::string_view,
                                                           std::string_view, std::string_view, bool, std::string_view,
                                                           const std::set<std::string>&) {
  return Err("not built yet");
}

}  // namespace quorvex::brain
