#include "agent/tools/shared/file_reading/reading_records.h"

#include <array>
#include <system_error>

#include "paths/path_rules.h"
#include "support/text.h"
#include "workspace/index_file_policy.h"

namespace quorvex::tools {
namespace {

constexpr std::array<std::string_view, 9> kBlockListMembers{
    "function_blocks", "style_blocks", "supporting_blocks",      "import_block",
    "globals",         "functions",    "classes_or_type_blocks", "unsupported_or_ambiguous_ranges",
    "blocks"};

// The members every record of a path that was not read shares.
Json unread_record(std::string_view display_path, std::string_view status, std::string_view edit_surface) {
  Json record = Json::object();
  record["kind"] = kInspectRecordKind;
  record["status"] = status;
  record["edit_surface"] = edit_surface;
  record["agent_instruction"] = kInspectAgentInstruction;
  record["path"] = display_path;
  record["language"] = "";
  record["content_fingerprint"] = "";
  record["line_count"] = 0;
  record["byte_count"] = 0;
  record["indexed_at"] = "";
  for (std::string_view member : kBlockListMembers) record[std::string(member)] = Json::array();
  return record;
}

Json optional_line(const std::optional<std::uint64_t>& line) {
  if (line && *line > 0) return *line;
  return nullptr;
}

// The first non-blank naming text of the block.
std::string naming_text(const workspace::WorkspaceBlock& block) {
  for (const std::string* text : {&block.name, &block.label, &block.text}) {
    if (!trim_white_space(*text).empty()) return *text;
  }
  return {};
}

}  // namespace

Json missed_file_record(std::string_view display_path, std::string_view reason, std::string_view message) {
  Json record = unread_record(display_path, "miss", "semantic");
  record["reason"] = reason;
  record["found"] = false;
  record["matchCount"] = 0;
  record["text"] = "FILE INSPECTED: " + std::string(display_path) + "\n\n" + std::string(message);
  return record;
}

Json oversized_inspection(std::string_view display_path, std::uintmax_t size) {
  Json record = unread_record(display_path, "ok", "line_chunk");
  record["found"] = true;
  record["matchCount"] = 0;
  record["content_fingerprint"] = "name:" + std::to_string(size);
  record["byte_count"] = size;
  record["text"] = "FILE PRESENT: " + std::string(display_path) + "\n" + std::to_string(size) +
                   " bytes. The name is in the catalog. The body is not indexed and was not loaded. Use the "
                   "terminal to read it.";
  return record;
}

Json lockfile_inspection(std::string_view display_path) {
  Json record = unread_record(display_path, "ok", "semantic");
  record["text"] =
      "FILE INSPECTED: " + std::string(display_path) +
      "\n\nThis file is a generated artifact and is not surfaced as a chat-editable source file.\n"
      "Regenerate it with the appropriate package manager or build command instead of spending "
      "chat tokens inspecting it.";
  return record;
}

Result<std::optional<Json>> oversized_file_record(std::string_view display_path,
                                                   const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return Err(error.message() + ": " + file.string());
  if (size <= kInspectSizeLimitBytes) return std::optional<Json>{};
  return std::optional<Json>{oversized_inspection(display_path, size)};
}

bool is_generated_lockfile(std::string_view path) {
  const std::string text = paths::forward_slashes(path);
  for (std::string_view name :
       {"/package-lock.json", "/npm-shrinkwrap.json", "/pnpm-lock.yaml", "/yarn.lock", "/bun.lockb"}) {
    if (text.size() >= name.size() && text.compare(text.size() - name.size(), name.size(), name) == 0)
      return true;
  }
  return false;
}

std::string block_id(const workspace::WorkspaceBlock& block) {
  if (!block.complete_file && block.start_line && *block.start_line > 0) {
    return block.path + "#" + std::to_string(*block.start_line);
  }
  return block.path;
}

Json block_json(const workspace::WorkspaceBlock& block) {
  Json out = Json::object();
  out["block_role"] = "supporting_block";
  out["path"] = block.path;
  out["start_line"] = block.start_line ? Json(*block.start_line) : Json(nullptr);
  out["end_line"] = block.end_line ? Json(*block.end_line) : Json(nullptr);
  out["total_lines"] = block.total_lines ? Json(*block.total_lines) : Json(nullptr);
  out["next_start_line"] = block.next_start_line ? Json(*block.next_start_line) : Json(nullptr);
  out["complete_file"] = block.complete_file;
  out["lane"] = block.lane;
  out["kind"] = block.kind;
  out["name"] = block.name;
  out["label"] = block.label;
  out["content"] = block.content;
  out["edit_contract"] =
      Json{{"strategy", "replace_in_block"},
           {"path", block.path},
           {"start_line", out["start_line"]},
           {"end_line", out["end_line"]},
           {"instruction", "Use files.make_edits or files.prepend_or_append_to_exact_match_text."}};
  return out;
}

Json render_workspace_query_response(std::string_view display_path, std::string_view language,
                                     std::string_view status, std::uint64_t line_count,
                                     const workspace::WorkspaceBlock& block, std::string_view fingerprint) {
  const bool used = block.lane == "full_file_chunks" && block.complete_file;
  Json chunks = Json::array();
  Json blocks = Json::array();
  if (used) {
    chunks.push_back(block_json(block));
    const std::string id = block_id(block);
    if (!trim_white_space(id).empty() && !trim_white_space(block.path).empty()) {
      Json item = Json::object();
      item["id"] = id;
      item["path"] = display_path;
      item["start"] = optional_line(block.start_line);
      item["end"] = optional_line(block.end_line);
      item["content"] = block.content;
      item["completeFile"] = block.complete_file;
      item["lane"] = block.lane;
      item["kind"] = block.kind;
      if (block.total_lines) item["totalLines"] = *block.total_lines;
      item["next_start_line"] = block.next_start_line ? Json(*block.next_start_line) : Json(nullptr);
      item["label"] = "MATCH: " + naming_text(block);
      if (!fingerprint.empty()) item["contentFingerprint"] = fingerprint;
      blocks.push_back(std::move(item));
    }
  }
  Json record = Json::object();
  record["kind"] = kInspectRecordKind;
  record["status"] = status;
  record["edit_surface"] = "line_chunk";
  record["agent_instruction"] = kInspectAgentInstruction;
  record["path"] = display_path;
  record["language"] = language;
  record["content_fingerprint"] = fingerprint;
  record["contentFingerprint"] = fingerprint;
  record["line_count"] = line_count;
  record["byte_count"] = 0;
  record["indexed_at"] = "";
  for (std::string_view member : {"function_blocks", "style_blocks", "import_block", "globals", "functions",
                                  "classes_or_type_blocks", "unsupported_or_ambiguous_ranges"}) {
    record[std::string(member)] = Json::array();
  }
  record["full_file_chunks"] = chunks;
  record["supporting_blocks"] = chunks;
  record["blocks"] = std::move(blocks);
  std::string text = "FILE INSPECTED: " + std::string(display_path);
  if (line_count >= 1) text += "\nLine count: " + std::to_string(line_count);
  record["text"] = std::move(text);
  return record;
}

std::uint64_t read_line_count(std::string_view text) {
  return static_cast<std::uint64_t>(workspace::count_lines(text));
}

}  // namespace quorvex::tools
