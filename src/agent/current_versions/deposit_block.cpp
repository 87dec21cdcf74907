#include "agent/current_versions/deposit_block.h"

#include <algorithm>
#include <array>

#include "paths/path_forms.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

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

CurrentVersionsBlock current_versions_block_of(const records::DepositBlock& block) {
  CurrentVersionsBlock out;
  out.path = block.sealed.path;
  if (out.path.empty()) return out;
  out.complete = block.sealed.complete_file;
  out.start = block.sealed.start;
  out.end = block.sealed.end;
  out.total_lines = block.sealed.total_lines;
  out.body = block.sealed.content;
  out.web_research = block.web_research;
  out.terminal_output = block.terminal_output;
  return out;
}

std::vector<CurrentVersionsBlock> read_current_versions_blocks(const Json& blocks) {
  std::vector<CurrentVersionsBlock> out;
  if (!blocks.is_array()) return out;
  out.reserve(blocks.size());
  for (const Json& block : blocks) out.push_back(read_current_versions_block(block));
  return out;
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
