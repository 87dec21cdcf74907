#include "brain/thread_truncate.h"

namespace quorvex::brain {

Result<Json> truncate_thread(const std::filesystem::path&, const records::stored::TruncateThreadArgs&) {
  return Err("truncate_thread is not available yet");
}

Result<Json> truncate_thread_after(const std::filesystem::path&, const records::stored::TruncateAfterArgs&) {
  return Err("truncate_thread_after is not available yet");
}

}  // namespace quorvex::brain
