#include "tools/skills/round_skill_loads.h"

#include "support/text.h"
#include "tools/tool_wire_text.h"

namespace quorvex::tools {

namespace {

// The trimmed text of a member that is a non-blank text; else empty.
std::string non_blank_text(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return trimmed(it->get_ref<const std::string&>());
}

}  // namespace

std::string result_call_id(const Json& result) {
  if (!result.is_object()) return {};
  if (std::string transport = non_blank_text(result, "transportToolCallId"); !transport.empty())
    return transport;
  auto id = result.find("id");
  if (id == result.end() || !id->is_string()) return {};
  return strip_tool_call_part_suffix(id->get_ref<const std::string&>());
}

bool is_successful_skill_load(const Json& result) {
  if (!result.is_object()) return false;
  return non_blank_text(result, "wireKind") == "skill" && non_blank_text(result, "error").empty() &&
         !non_blank_text(result, "skill").empty();
}

RoundSkillLoads::RoundSkillLoads(const Json& results) {
  if (!results.is_array()) return;
  for (const Json& result : results) {
    std::string id = result_call_id(result);
    if (id.empty()) continue;
    (is_successful_skill_load(result) ? skill_load_ids_ : other_ids_).insert(std::move(id));
  }
}

bool RoundSkillLoads::keep_call(std::string_view call_id) const {
  if (skill_load_ids_.empty()) return true;
  if (!skill_load_ids_.contains(call_id)) return true;
  return other_ids_.contains(call_id);
}

}  // namespace quorvex::tools
