#include "brain/workspace_meta_writes.h"

namespace quorvex::brain {

Status save_workspace_meta(const std::filesystem::path&, const Json&) { return Err("not built yet"); }
Status replace_tab_thread_map(store::Connection&, const Json&) { return Err("not built yet"); }
Status save_tab_thread_map(const std::filesystem::path&, const Json&) { return Err("not built yet"); }
Status record_desk_chat_thread(const std::filesystem::path&, std::string_view) { return Err("not built yet"); }

}  // namespace quorvex::brain
