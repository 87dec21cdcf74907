#include "brain/current_versions_deposit.h"

namespace quorvex::brain {

Result<std::optional<Json>> load_thread_current_versions_deposit(const std::filesystem::path&, std::string_view) {
  return Err("not built yet");
}

Status save_thread_current_versions_deposit(const std::filesystem::path&, std::string_view,
                                            const std::optional<Json>&) {
  return Err("not built yet");
}

}  // namespace quorvex::brain
