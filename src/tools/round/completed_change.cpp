#include "tools/round/completed_change.h"

#include <limits>
#include <vector>

#include "support/text.h"

namespace quorvex::tools {
namespace {

std::string lf_text(const Json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_string()) return "";
  const std::string& text = found->get_ref<const std::string&>();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::optional<std::int64_t> signed_integer_member(const Json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const std::uint64_t value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  return std::nullopt;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::optional<CompletedChange> read_completed_change(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  CompletedChange change;
  change.path = string_member(entry, "path");
  change.old_content = lf_text(entry, "old_content");
  change.new_content = lf_text(entry, "new_content");
  if (auto bytes = signed_integer_member(entry, "content_bytes")) {
    change.content_bytes = *bytes;
  } else {
    change.content_bytes = signed_integer_member(entry, "bytes_written").value_or(0);
  }
  if (change.path.empty() && change.content_bytes <= 0 && change.new_content.empty()) return std::nullopt;
  change.kind = string_member(entry, "kind");
  if (change.kind.empty()) change.kind = change.old_content.empty() ? "create" : "edit";
  if (change.kind == "create" && (change.path.empty() || change.content_bytes <= 0)) return std::nullopt;
  auto complete = entry.find("complete_file");
  change.complete_file = complete != entry.end() && complete->is_boolean() && complete->get<bool>();
  return change;
}

std::optional<std::string> render_change_diff(std::string_view old_text, std::string_view new_text,
                                              std::string_view path) {
  if (old_text == new_text) return std::nullopt;
  const std::vector<std::string_view> old_lines = split_lines(old_text);
  const std::vector<std::string_view> new_lines = split_lines(new_text);
  std::size_t prefix = 0;
  while (prefix < old_lines.size() && prefix < new_lines.size() && old_lines[prefix] == new_lines[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < old_lines.size() - prefix && suffix < new_lines.size() - prefix &&
         old_lines[old_lines.size() - 1 - suffix] == new_lines[new_lines.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::size_t old_count = old_lines.size() - prefix - suffix;
  const std::size_t new_count = new_lines.size() - prefix - suffix;
  std::string diff = "```diff\n--- " + std::string(path) + "\n+++ " + std::string(path) + "\n@@ -" +
                     std::to_string(old_count > 0 ? prefix + 1 : prefix) + "," + std::to_string(old_count) + " +" +
                     std::to_string(new_count > 0 ? prefix + 1 : prefix) + "," + std::to_string(new_count) + " @@";
  for (std::size_t i = prefix; i < prefix + old_count; ++i) diff += "\n-" + std::string(old_lines[i]);
  for (std::size_t i = prefix; i < prefix + new_count; ++i) diff += "\n+" + std::string(new_lines[i]);
  return diff + "\n```";
}

}  // namespace quorvex::tools
