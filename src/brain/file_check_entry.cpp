#include "brain/file_check_entry.h"

namespace quorvex::brain {

std::optional<FileCheckEntry> parse_file_check_entry(const Json&) { return std::nullopt; }
std::vector<FileCheckEntry> parse_file_check_entries(const Json&) { return {}; }
Json file_check_entry_json(const FileCheckEntry&) { return Json::object(); }
Json file_check_entries_json(const std::vector<FileCheckEntry>&) { return Json::array(); }
std::string epoch_millis_text(std::int64_t, std::int64_t) { return "0"; }
bool collect_lookup_result(std::vector<LookupHit>&, std::set<std::string>&, std::string_view, std::string_view) {
  return false;
}

}  // namespace quorvex::brain
