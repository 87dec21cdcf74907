#include "brain/thread_save.h"

namespace quorvex::brain {

Status save_brain_state(const std::filesystem::path&, const records::stored::UpsertThreadArgs&) {
  return Err("save_brain_state is not available yet");
}

}  // namespace quorvex::brain
