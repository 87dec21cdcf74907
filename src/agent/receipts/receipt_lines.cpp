#include "agent/receipts/receipt_lines.h"

#include <algorithm>
#include <set>
#include <type_traits>

#include "paths/path_forms.h"
#include "support/text.h"
#include "terminal/host_toolchain_report.h"

namespace quorvex::tools::wire {
namespace {

// The path list of a created, edited, read or terminal-inspected line; null for other lines.
template <class Line>
auto path_list_of(Line& line) {
  using List =
      std::conditional_t<std::is_const_v<Line>, const std::vector<std::string>*, std::vector<std::string>*>;
  return std::visit(
      [](auto& item) -> List {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, receipt::Created> || std::is_same_v<T, receipt::Edited> ||
                      std::is_same_v<T, receipt::ReadIntoCurrentVersions> ||
                      std::is_same_v<T, receipt::TerminalSeatedPaths>) {
          return &item.paths;
        } else {
          return nullptr;
        }
      },
      line);
}

}  // namespace

std::optional<std::vector<std::string>> collect_tool_call_paths(const std::vector<ReceiptLine>& lines) {
  std::vector<std::string> paths;
  for (const ReceiptLine& line : lines) {
    const auto* list = path_list_of(line);
    if (list == nullptr) continue;
    for (const std::string& path : *list) {
      std::string normalised = paths::rooted_path_form_or_empty(path);
      if (normalised.empty() || std::find(paths.begin(), paths.end(), normalised) != paths.end()) continue;
      paths.push_back(std::move(normalised));
    }
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

void drop_paths_from_tool_calls(std::vector<ReceiptLine>& lines, const std::vector<std::string>& kept_paths) {
  std::set<std::string> keep;
  std::set<std::string> languages;
  for (const std::string& path : kept_paths) {
    std::string normalised = paths::rooted_path_form_or_empty(path);
    if (normalised.empty()) continue;
    if (auto language = terminal::toolchain_language_for_path(normalised)) languages.insert(*language);
    keep.insert(std::move(normalised));
  }
  for (ReceiptLine& line : lines) {
    if (auto* list = path_list_of(line)) {
      std::erase_if(*list,
                    [&](const std::string& path) { return keep.count(paths::rooted_path_form_or_empty(path)) == 0; });
    } else if (auto* checks = std::get_if<receipt::ArchitectureFileChecks>(&line)) {
      std::erase_if(checks->checks, [&](const brain::FileCheckEntry& check) {
        return keep.count(paths::rooted_path_form_or_empty(check.path)) == 0;
      });
    } else if (auto* toolchains = std::get_if<receipt::ArchitectureToolchains>(&line)) {
      std::erase_if(toolchains->toolchains, [&](const terminal::ToolchainRecord& record) {
        return languages.count(record.language) == 0;
      });
    }
  }
}

namespace {

bool is_truncation_note(const ReceiptLine& line) {
  const auto* note = std::get_if<receipt::PlainText>(&line);
  return note != nullptr && trim_white_space(note->text) == kTransportTruncationNote;
}

}  // namespace

bool holds_truncation_note(const std::map<std::string, std::vector<ReceiptLine>>& lines_by_call,
                           const std::string& call_id) {
  const auto found = lines_by_call.find(call_id);
  return found != lines_by_call.end() && std::any_of(found->second.begin(), found->second.end(), is_truncation_note);
}

void attach_truncation_notes(std::map<std::string, std::vector<ReceiptLine>>& lines_by_call,
                             const std::vector<SalvagedCallMark>& calls) {
  for (const SalvagedCallMark& call : calls) {
    if (!call.transport_truncated || lines_by_call.empty()) continue;
    const auto found = lines_by_call.find(call.call_id);
    if (found == lines_by_call.end()) continue;
    std::vector<ReceiptLine>& lines = found->second;
    const bool wrote = std::any_of(lines.begin(), lines.end(), [](const ReceiptLine& line) {
      if (const auto* created = std::get_if<receipt::Created>(&line)) return !created->paths.empty();
      if (const auto* edited = std::get_if<receipt::Edited>(&line)) return !edited->paths.empty();
      return false;
    });
    if (!wrote) continue;
    const bool noted = std::any_of(lines.begin(), lines.end(), is_truncation_note);
    if (!noted) lines.push_back(receipt::PlainText{std::string(kTransportTruncationNote)});
  }
}

}  // namespace quorvex::tools::wire
