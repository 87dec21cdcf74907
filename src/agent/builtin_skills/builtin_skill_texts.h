#pragma once
// The skills the app ships with. `design` and `copywriting` are Markdown documents stored with CR LF
// line breaks; `create_or_update_skill` (LF) tells the model where workspace and project skills live
// and how to write one with the ordinary file tools.

#include <string>
#include <string_view>

namespace quorvex::tools {

inline constexpr std::string_view kDesignSkillName = "design";
inline constexpr std::string_view kCopywritingSkillName = "copywriting";
inline constexpr std::string_view kCreateOrUpdateSkillName = "create_or_update_skill";

// The stored texts, byte for byte (what is written to disk as the shipped skill files).
const std::string& design_skill_text();
const std::string& copywriting_skill_text();
const std::string& create_or_update_skill_text();

// The stored text of the built-in skill with exactly this name, or null.
const std::string* builtin_skill_text(std::string_view name);

}  // namespace quorvex::tools
