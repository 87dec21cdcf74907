#include "agent/tools/shared/file_reading/reading_records.h"

#include <system_error>

#include "paths/path_rules.h"
#include "support/text.h"
#include "workspace/index_file_policy.h"

namespace quorvex::tools {
namespace {

// The members every record of a path that was not read shares.
FileReadingRecord unread_record(std::string_view display_path, std::string_view status,
                                std::string_view edit_surface) {
  FileReadingRecord record;
  record.kind = kInspectRecordKind;
  record.status = status;
  record.edit_surface = edit_surface;
  record.agent_instruction = kInspectAgentInstruction;
  record.path = display_path;
  return record;
}

std::optional<std::uint64_t> optional_line(const std::optional<std::uint64_t>& line) {
  if (line && *line > 0) return line;
  return std::nullopt;
}

// The first non-blank naming text of the block.
std::string naming_text(const workspace::WorkspaceBlock& block) {
  for (const std::string* text : {&block.name, &block.label, &block.text}) {
    if (!trim_white_space(*text).empty()) return *text;
  }
  return {};
}

}  // namespace

const records::RecordDescription<ReadingEditContract>& describe(records::Tag<ReadingEditContract>) {
  static const auto description = records::RecordDescription<ReadingEditContract>("ReadingEditContract")
                                      .defaulted("strategy", &ReadingEditContract::strategy)
                                      .defaulted("path", &ReadingEditContract::path)
                                      .optional("start_line", &ReadingEditContract::start_line)
                                      .optional("end_line", &ReadingEditContract::end_line)
                                      .defaulted("instruction", &ReadingEditContract::instruction);
  return description;
}

const records::RecordDescription<ReadingBlock>& describe(records::Tag<ReadingBlock>) {
  static const auto description = records::RecordDescription<ReadingBlock>("ReadingBlock")
                                      .defaulted("block_role", &ReadingBlock::block_role)
                                      .defaulted("path", &ReadingBlock::path)
                                      .optional("start_line", &ReadingBlock::start_line)
                                      .optional("end_line", &ReadingBlock::end_line)
                                      .optional("total_lines", &ReadingBlock::total_lines)
                                      .optional("next_start_line", &ReadingBlock::next_start_line)
                                      .defaulted("complete_file", &ReadingBlock::complete_file)
                                      .defaulted("lane", &ReadingBlock::lane)
                                      .defaulted("kind", &ReadingBlock::kind)
                                      .defaulted("name", &ReadingBlock::name)
                                      .defaulted("label", &ReadingBlock::label)
                                      .defaulted("content", &ReadingBlock::content)
                                      .defaulted("edit_contract", &ReadingBlock::edit_contract);
  return description;
}

const records::RecordDescription<SeatedReadingBlock>& describe(records::Tag<SeatedReadingBlock>) {
  static const auto description = records::RecordDescription<SeatedReadingBlock>("SeatedReadingBlock")
                                      .defaulted("id", &SeatedReadingBlock::id)
                                      .defaulted("path", &SeatedReadingBlock::path)
                                      .optional("start", &SeatedReadingBlock::start)
                                      .optional("end", &SeatedReadingBlock::end)
                                      .defaulted("content", &SeatedReadingBlock::content)
                                      .defaulted("completeFile", &SeatedReadingBlock::complete_file)
                                      .defaulted("lane", &SeatedReadingBlock::lane)
                                      .defaulted("kind", &SeatedReadingBlock::kind)
                                      .optional("totalLines", &SeatedReadingBlock::total_lines)
                                      .omit_when_absent()
                                      .optional("next_start_line", &SeatedReadingBlock::next_start_line)
                                      .defaulted("label", &SeatedReadingBlock::label)
                                      .optional("contentFingerprint", &SeatedReadingBlock::content_fingerprint)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<FileReadingRecord>& describe(records::Tag<FileReadingRecord>) {
  using Record = FileReadingRecord;
  static const auto description =
      records::RecordDescription<Record>("FileReadingRecord")
          .defaulted("kind", &Record::kind)
          .defaulted("status", &Record::status)
          .defaulted("edit_surface", &Record::edit_surface)
          .defaulted("agent_instruction", &Record::agent_instruction)
          .defaulted("path", &Record::path)
          .defaulted("language", &Record::language)
          .defaulted("content_fingerprint", &Record::content_fingerprint)
          .optional("contentFingerprint", &Record::content_fingerprint_camel)
          .omit_when_absent()
          .defaulted("line_count", &Record::line_count)
          .defaulted("byte_count", &Record::byte_count)
          .defaulted("indexed_at", &Record::indexed_at)
          .defaulted("function_blocks", &Record::function_blocks)
          .defaulted("style_blocks", &Record::style_blocks)
          .defaulted("supporting_blocks", &Record::supporting_blocks)
          .defaulted("import_block", &Record::import_block)
          .defaulted("globals", &Record::globals)
          .defaulted("functions", &Record::functions)
          .defaulted("classes_or_type_blocks", &Record::classes_or_type_blocks)
          .defaulted("unsupported_or_ambiguous_ranges", &Record::unsupported_or_ambiguous_ranges)
          .optional("full_file_chunks", &Record::full_file_chunks)
          .omit_when_absent()
          .defaulted("blocks", &Record::blocks)
          .optional("reason", &Record::reason)
          .omit_when_absent()
          .optional("found", &Record::found)
          .omit_when_absent()
          .optional("matchCount", &Record::match_count)
          .omit_when_absent()
          .defaulted("text", &Record::text);
  return description;
}

FileReadingRecord missed_file_record(std::string_view display_path, std::string_view reason,
                                     std::string_view message) {
  FileReadingRecord record = unread_record(display_path, "miss", "semantic");
  record.reason = std::string(reason);
  record.found = false;
  record.match_count = 0;
  record.text = "FILE INSPECTED: " + std::string(display_path) + "\n\n" + std::string(message);
  return record;
}

FileReadingRecord oversized_inspection(std::string_view display_path, std::uintmax_t size) {
  FileReadingRecord record = unread_record(display_path, "ok", "line_chunk");
  record.found = true;
  record.match_count = 0;
  record.content_fingerprint = "name:" + std::to_string(size);
  record.byte_count = size;
  record.text = "FILE PRESENT: " + std::string(display_path) + "\n" + std::to_string(size) +
                " bytes. The name is in the catalog. The body is not indexed and was not loaded. Use the "
                "terminal to read it.";
  return record;
}

FileReadingRecord lockfile_inspection(std::string_view display_path) {
  FileReadingRecord record = unread_record(display_path, "ok", "semantic");
  record.text =
      "FILE INSPECTED: " + std::string(display_path) +
      "\n\nThis file is a generated artifact and is not surfaced as a chat-editable source file.\n"
      "Regenerate it with the appropriate package manager or build command instead of spending "
      "chat tokens inspecting it.";
  return record;
}

Result<std::optional<FileReadingRecord>> oversized_file_record(std::string_view display_path,
                                                               const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return Err(error.message() + ": " + file.string());
  if (size <= kInspectSizeLimitBytes) return std::optional<FileReadingRecord>{};
  return std::optional<FileReadingRecord>{oversized_inspection(display_path, size)};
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

ReadingBlock reading_block(const workspace::WorkspaceBlock& block) {
  return ReadingBlock{
      .block_role = "supporting_block",
      .path = block.path,
      .start_line = block.start_line,
      .end_line = block.end_line,
      .total_lines = block.total_lines,
      .next_start_line = block.next_start_line,
      .complete_file = block.complete_file,
      .lane = block.lane,
      .kind = block.kind,
      .name = block.name,
      .label = block.label,
      .content = block.content,
      .edit_contract = {.strategy = "replace_in_block",
                        .path = block.path,
                        .start_line = block.start_line,
                        .end_line = block.end_line,
                        .instruction = "Use files.make_edits or files.prepend_or_append_to_exact_match_text."},
  };
}

FileReadingRecord render_workspace_query_response(std::string_view display_path, std::string_view language,
                                                  std::string_view status, std::uint64_t line_count,
                                                  const workspace::WorkspaceBlock& block,
                                                  std::string_view fingerprint) {
  const bool used = block.lane == "full_file_chunks" && block.complete_file;
  std::vector<ReadingBlock> chunks;
  std::vector<SeatedReadingBlock> blocks;
  if (used) {
    chunks.push_back(reading_block(block));
    std::string id = block_id(block);
    if (!trim_white_space(id).empty() && !trim_white_space(block.path).empty()) {
      blocks.push_back(SeatedReadingBlock{
          .id = std::move(id),
          .path = std::string(display_path),
          .start = optional_line(block.start_line),
          .end = optional_line(block.end_line),
          .content = block.content,
          .complete_file = block.complete_file,
          .lane = block.lane,
          .kind = block.kind,
          .total_lines = block.total_lines,
          .next_start_line = block.next_start_line,
          .label = "MATCH: " + naming_text(block),
          .content_fingerprint =
              fingerprint.empty() ? std::nullopt : std::optional<std::string>(std::string(fingerprint)),
      });
    }
  }
  FileReadingRecord record;
  record.kind = kInspectRecordKind;
  record.status = status;
  record.edit_surface = "line_chunk";
  record.agent_instruction = kInspectAgentInstruction;
  record.path = display_path;
  record.language = language;
  record.content_fingerprint = fingerprint;
  record.content_fingerprint_camel = std::string(fingerprint);
  record.line_count = line_count;
  record.full_file_chunks = chunks;
  record.supporting_blocks = std::move(chunks);
  record.blocks = std::move(blocks);
  record.text = "FILE INSPECTED: " + std::string(display_path);
  if (line_count >= 1) record.text += "\nLine count: " + std::to_string(line_count);
  return record;
}

std::uint64_t read_line_count(std::string_view text) {
  return static_cast<std::uint64_t>(workspace::count_lines(text));
}

}  // namespace quorvex::tools
