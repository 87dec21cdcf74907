#include "brain/thread_list.h"

namespace quorvex::brain {

Json brain_index_json(const BrainIndex& index) {
  Json out = Json::object();
  out["threads"] = index.threads;
  out["tabThreadMap"] = index.tab_thread_map;
  out["project"] = index.project;
  return out;
}

Result<BrainIndex> list_brain_threads(const std::filesystem::path&) { return Err("list_brain_threads: not available yet"); }
Result<BrainIndex> list_recent_threads(const std::filesystem::path&) {
  return Err("list_recent_threads: not available yet");
}
Result<Json> load_tab_thread_map(store::Connection&) { return Json::object(); }

}  // namespace quorvex::brain
