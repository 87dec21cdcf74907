#include "brain/thread_load.h"

#include "brain/brain_open.h"

namespace quorvex::brain {

Result<std::optional<Json>> read_thread_row(store::Connection& /*connection*/, std::string_view /*thread_id*/) {
  return Err("read_thread_row: not available yet");
}

Result<std::optional<Json>> load_thread_with_turns(store::Connection& /*connection*/,
                                                   std::string_view /*thread_id*/) {
  return Err("load_thread_with_turns: not available yet");
}

Result<Json> load_thread_turns(store::Connection& /*connection*/, std::string_view /*thread_id*/) {
  return Err("load_thread_turns: not available yet");
}

Result<std::optional<Json>> load_stored_thread(const std::filesystem::path& store_file, std::string_view thread_id) {
  auto db = open_workspace_brain(store_file);
  if (!db.ok()) return Err(db.error());
  return load_thread_with_turns(*db, thread_id);
}

}  // namespace quorvex::brain
