#include "brain/thread_meta_update.h"

namespace quorvex::brain {

Result<Json> update_thread_meta(const std::filesystem::path&, const Json&) { return Err("not built yet"); }

Result<bool> stamp_thread_roduzazed_job(store::Connection&, std::string_view, std::string_view, std::string_view) {
  return Err("not built yet");
}

Json merge_object_keys(const Json& base, const Json& patch) {
  if (!base.is_object() || !patch.is_object()) return patch;
  Json merged = base;
  for (const auto& [key, value] : patch.items()) merged[key] = value;
  return merged;
}

}  // namespace quorvex::brain
