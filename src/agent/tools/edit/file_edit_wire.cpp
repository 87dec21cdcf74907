#include "agent/tools/edit/file_edit_wire.h"

#include <cstdint>
#include <string_view>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/current_versions_entry.h"
#include "agent/file_edits/changes/file_edit_record.h"
#include "agent/tools/edit/edit_answer_read_in.h"
#include "agent/tools/edit/edit_answer_records.h"
#include "agent/tools/edit/edit_result_texts.h"
#include "paths/path_forms.h"
#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

// The file name shown for a created file: the last non-empty "/" segment, else the whole path.
std::string display_name(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) return std::string(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return std::string(path);
}

// What the wire text reads of a mutation result: its change entries, its write facts and its extras.
struct FileEditWire {
  std::vector<FileChangeEntry> completed_changes;
  std::vector<WriteFact> write_facts;
  EditResultTexts extras;
};

// The write facts of a result that name a file: its confirmation's (the round's, or the one it was read in
// with).
std::vector<WriteFact> write_facts_of(const ToolResult& result) {
  std::vector<WriteFact> facts;
  if (!result.confirmation) return facts;
  for (const WriteFact& fact : result.confirmation->facts) {
    if (fact.names_path) facts.push_back(fact);
  }
  return facts;
}

// The wire's records, of the edit's typed answer (edit::EditAnswerOf).
FileEditWire file_edit_wire_of(const ToolResult& result) {
  edit::EditAnswerOf answer(result);
  EditResultTexts extras = edit::edit_result_texts(*answer);
  std::vector<FileChangeEntry> entries =
      answer.held() ? edit::change_entries(std::move(*answer.held())) : edit::change_entries(*answer);
  return FileEditWire{std::move(entries), write_facts_of(result), std::move(extras)};
}

// The line count of the first write fact on the created file's path, else the lines of its new content.
std::int64_t created_line_count(const std::vector<WriteFact>& facts, const FileEditRecord& record) {
  std::int64_t lines = 0;
  const std::string path = paths::rooted_path_form_or_empty(record.path);
  if (!path.empty()) {
    for (const WriteFact& fact : facts) {
      if (paths::rooted_path_form_or_empty(fact.path) != path) continue;
      lines = fact.total_lines;
      break;
    }
  }
  if (lines < 1 && !record.new_content.empty()) lines = count_text_lines(record.new_content);
  return lines;
}

void add_unique(std::vector<std::string>& list, const std::string& path) {
  for (const std::string& seen : list) {
    if (seen == path) return;
  }
  list.push_back(path);
}

bool all_deposited(const std::vector<std::string>& paths, const std::vector<std::string>& deposited) {
  for (const std::string& path : paths) {
    if (!path_list_contains(path, deposited)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> mint_file_edit_wire(const Json& result,
                                               const std::vector<std::string>& deposited_paths) {
  ToolResult read;
  read.body = result;
  // Where the members come in: the write facts are held as the round holds them.
  read.confirmation = take_write_confirmation(read.body);
  return mint_file_edit_wire(read, deposited_paths);
}

std::optional<std::string> mint_file_edit_wire(const ToolResult& tool_result,
                                               const std::vector<std::string>& deposited_paths) {
  std::vector<std::string> created;
  std::vector<std::string> edited;
  std::vector<std::string> file_sections;
  FileEditWire wire = file_edit_wire_of(tool_result);
  const std::vector<WriteFact>& write_facts = wire.write_facts;
  for (FileChangeEntry& entry : wire.completed_changes) {
    const auto record = file_edit_record(std::move(entry));
    if (!record || record->path.empty()) continue;
    if (record->kind == "create") {
      add_unique(created, record->path);
      const std::int64_t lines = created_line_count(write_facts, *record);
      std::string section = display_name(record->path) + " \u2014 created";
      if (lines >= 1) section += " \u00b7 " + std::to_string(lines) + " lines";
      file_sections.push_back(std::move(section));
    } else {
      add_unique(edited, record->path);
      if (auto diff = render_unified_diff(record->old_content, record->new_content, record->path, record->start_line)) {
        file_sections.push_back(std::move(*diff));
      }
    }
  }
  if (created.empty() && edited.empty()) return std::nullopt;

  std::vector<std::string> sections;
  if (!created.empty()) sections.push_back("\u2713 Created: " + join_texts(created, ", "));
  if (!edited.empty()) sections.push_back("\u2713 Edited: " + join_texts(edited, ", "));
  sections.insert(sections.end(), file_sections.begin(), file_sections.end());
  if (!created.empty() && all_deposited(created, deposited_paths))
    sections.emplace_back("Added to CURRENT VERSIONS.");
  if (!edited.empty() && all_deposited(edited, deposited_paths))
    sections.emplace_back("Updated in CURRENT VERSIONS.");
  sections.push_back(render_edit_extras(wire.extras));

  std::string text;
  for (const std::string& section : sections) {
    const std::string_view part = trim_white_space(section);
    if (part.empty()) continue;
    if (!text.empty()) text += "\n\n";
    text += part;
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace quorvex::tools::wire
