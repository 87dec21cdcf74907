#include "brain/thread_create.h"

namespace quorvex::brain {

Result<Json> create_thread(const std::filesystem::path&, const records::stored::CreateThreadArgs&,
                           const std::optional<Json>&) {
  return Err("create_thread is not available yet");
}

}  // namespace quorvex::brain
