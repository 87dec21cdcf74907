#include "tools/workspace/file_check_section.h"

#include "support/text.h"

namespace quorvex::tools {
namespace {

std::string trimmed_member(const Json& value, const char* key) {
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? trimmed(found->get<std::string>()) : std::string();
}

}  // namespace

std::optional<FileCheckEntry> parse_file_check_entry(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  FileCheckEntry entry;
  entry.path = trimmed_member(value, "path");
  if (entry.path.empty()) return std::nullopt;
  entry.kind = trimmed_member(value, "kind");
  entry.label = trimmed_member(value, "label");
  entry.detail = trimmed_member(value, "detail");
  entry.passed = trimmed_member(value, "status") == "passed";
  return entry;
}

std::string render_file_check_section(const std::vector<FileCheckEntry>& entries) {
  if (entries.empty()) return {};
  std::string text = "\u2501\u2501\u2501 ARCHITECTURE CHECK \u2501\u2501\u2501";
  for (const FileCheckEntry& entry : entries) {
    text += "\n" + entry.path + " \u2014 " + (entry.label.empty() ? entry.kind : entry.label) + ": " +
            (entry.passed ? "passed" : "failed");
    if (!entry.passed && !entry.detail.empty()) text += "\n" + entry.detail;
  }
  return text;
}

}  // namespace quorvex::tools
