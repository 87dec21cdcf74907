#include "agent/current_versions/deposit_block.h"

#include <algorithm>
#include <array>
#include <limits>

#include "paths/path_forms.h"
#include "support/line_endings.h"
#include "support/text.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {
namespace {

constexpr double kTwoToThe63 = 9223372036854775808.0;

std::string file_name_lower(std::string_view normal_path) {
  const std::size_t slash = normal_path.rfind('/');
  return ascii_lower(slash == std::string_view::npos ? normal_path : normal_path.substr(slash + 1));
}

constexpr std::array<std::string_view, 12> kSealableNames = {
    ".env",     ".env.example", ".gitignore", "dockerfile", "gemfile", "go.mod",
    "go.sum",   "makefile",     "procfile",   "rakefile",   "readme",  "requirements.txt"};

constexpr std::array<std::string_view, 45> kSealableExtensions = {
    "c",    "h",    "js",    "ts",    "py",    "rb",    "go",    "rs",     "sh",     "cc",     "kt",    "cs",
    "fs",   "jsx",  "tsx",   "mjs",   "cjs",   "css",   "vue",   "htm",    "yml",    "xml",    "sql",   "php",
    "lua",  "zsh",  "cpp",   "hpp",   "cxx",   "kts",   "fsx",   "scss",   "sass",   "less",   "html",  "yaml",
    "toml", "bash", "java",  "dart",  "astro", "swift", "svelte", "prisma", "graphql"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

const Json* first_present_member(const Json& object, std::initializer_list<std::string_view> keys) {
  if (!object.is_object()) return nullptr;
  for (std::string_view key : keys) {
    const auto found = object.find(key);
    if (found != object.end()) return &*found;
  }
  return nullptr;
}

std::optional<std::int64_t> deposit_integer(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (number >= kTwoToThe63) return std::numeric_limits<std::int64_t>::max();
  if (number < -kTwoToThe63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

std::string deposit_block_path(const Json& block) {
  const Json* path = first_present_member(block, {"path", "sourceFile", "sourceFilePath"});
  if (path == nullptr || !path->is_string()) return {};
  return paths::rooted_path_form_or_empty(path->get_ref<const std::string&>());
}

bool deposit_block_complete(const Json& block) {
  const Json* flag = first_present_member(block, {"completeFile", "complete_file"});
  return flag != nullptr && flag->is_boolean() && flag->get<bool>();
}

std::optional<std::int64_t> deposit_block_start(const Json& block) {
  return deposit_integer(first_present_member(block, {"start"}));
}

std::optional<std::int64_t> deposit_block_end(const Json& block) {
  return deposit_integer(first_present_member(block, {"end"}));
}

const Json* deposit_block_total_lines_value(const Json& block) {
  return first_present_member(block, {"totalLines", "total_lines"});
}

std::optional<std::int64_t> deposit_block_total_lines(const Json& block) {
  return deposit_integer(deposit_block_total_lines_value(block));
}

std::string deposit_block_fingerprint(const Json& block) {
  const Json* fingerprint = first_present_member(block, {"contentFingerprint", "content_fingerprint"});
  if (fingerprint == nullptr || !fingerprint->is_string()) return {};
  return trimmed(fingerprint->get_ref<const std::string&>());
}

const std::string* deposit_block_content(const Json& block) {
  const Json* content = first_present_member(block, {"content"});
  return content != nullptr && content->is_string() ? &content->get_ref<const std::string&>() : nullptr;
}

std::optional<std::string> deposit_block_body(const Json& block) {
  const Json* body = first_present_member(block, {"content", "text"});
  if (body == nullptr || !body->is_string()) return std::nullopt;
  return normalize_crlf(body->get_ref<const std::string&>());
}

CurrentVersionsBlock read_current_versions_block(const Json& block) {
  CurrentVersionsBlock out;
  out.path = deposit_block_path(block);
  if (out.path.empty()) return out;
  const auto flagged = [&block](std::string_view key) {
    const Json* flag = first_present_member(block, {key});
    return flag != nullptr && flag->is_boolean() && flag->get<bool>();
  };
  out.complete = deposit_block_complete(block);
  out.start = deposit_block_start(block);
  out.end = deposit_block_end(block);
  out.total_lines = deposit_block_total_lines(block);
  out.body = deposit_block_body(block).value_or("");
  out.web_research = flagged("webResearch");
  out.terminal_output = flagged("terminalOutput");
  return out;
}

std::vector<CurrentVersionsBlock> read_current_versions_blocks(const Json& blocks) {
  std::vector<CurrentVersionsBlock> out;
  if (!blocks.is_array()) return out;
  out.reserve(blocks.size());
  for (const Json& block : blocks) out.push_back(read_current_versions_block(block));
  return out;
}

std::string current_versions_block_key(const Json& block) {
  std::string path = deposit_block_path(block);
  if (path.empty()) return {};
  if (deposit_block_complete(block)) return path;
  const auto start = deposit_integer(first_present_member(block, {"start", "start_line"}));
  if (start && *start > 0) return path + "#" + std::to_string(*start);
  return path;
}

void sort_blocks_by_start(std::vector<Json>& blocks) {
  std::stable_sort(blocks.begin(), blocks.end(), [](const Json& a, const Json& b) {
    const auto left = deposit_block_start(a);
    const auto right = deposit_block_start(b);
    if (!right) return false;
    if (!left) return true;
    return *left < *right;
  });
}

bool is_sealable_source_path(std::string_view path) {
  const std::string name = file_name_lower(paths::rooted_path_form_or_empty(path));
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (dot != std::string::npos &&
      (extension == "md" || extension == "mdx" || extension == "json" || extension == "jsonc")) {
    return false;
  }
  if (listed(kSealableNames, name)) return true;
  return dot != std::string::npos && listed(kSealableExtensions, extension);
}

}  // namespace quorvex::tools
