#include "brain/turn_row_values.h"

namespace quorvex::brain {

std::uint64_t count_tool_call_events(const Json*) { return 0; }

Result<std::optional<std::string>> optional_json_text(const Json*) { return std::optional<std::string>{}; }

Json turn_metadata_without_traces(const Json&) { return Json::object(); }

bool is_turn_field_key(std::string_view) { return false; }

}  // namespace quorvex::brain
