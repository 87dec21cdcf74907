#include "agent/receipts/receipt_lines.h"

#include <algorithm>
#include <set>
#include <type_traits>

#include "agent/core/arguments/tool_input.h"
#include "paths/path_forms.h"
#include "support/text.h"
#include "terminal/host_toolchain_report.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools::wire {
namespace {

constexpr std::string_view kDefaultOverviewPath = "_glimmerod_blueprints/OVERVIEW.md";

// The texts of a list, trimmed, blank ones left out; anything but a list reads as none.
records::ReadStatus read_trimmed_texts_of_list(records::Deserializer& from, std::vector<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.clear();
  if (!value.is_array()) return {};
  for (const Json& item : value) {
    if (!item.is_string()) continue;
    std::string text = trimmed(item.get_ref<const std::string&>());
    if (!text.empty()) out.push_back(std::move(text));
  }
  return {};
}

// An integer that is not negative; anything else reads as none.
records::ReadStatus read_count_or_none(records::Deserializer& from, std::optional<std::uint64_t>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (value.is_number_integer() && (value.is_number_unsigned() || value.get<std::int64_t>() >= 0)) {
    out = value.get<std::uint64_t>();
  }
  return {};
}

std::string content_or_display(const std::string& content, const std::string& display_result) {
  return content.empty() ? display_result : content;
}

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

const records::RecordDescription<ResearchReceiptResult>& describe(records::Tag<ResearchReceiptResult>) {
  using R = ResearchReceiptResult;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ResearchReceiptResult")
          .field("queries", &R::queries, Presence::kDefaulted, read_trimmed_texts_of_list)
          .field("query", &R::query, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("content", &R::content, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("displayResult", &R::display_result, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

const records::RecordDescription<AnalysisReceiptResult>& describe(records::Tag<AnalysisReceiptResult>) {
  using R = AnalysisReceiptResult;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("AnalysisReceiptResult")
          .field("overviewPath", &R::overview_path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("path", &R::path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("fileCount", &R::file_count, Presence::kDefaulted, read_count_or_none)
          .field("content", &R::content, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("displayResult", &R::display_result, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

ReceiptLine research_receipt_line(const ResearchReceiptResult& result) {
  receipt::Researched line;
  line.queries = result.queries;
  if (line.queries.empty()) {
    if (result.query.empty()) return receipt::NothingToReport{};
    line.queries.push_back(result.query);
  }
  line.detail = content_or_display(result.content, result.display_result);
  line.detail_level = kShownContentLevel;
  return line;
}

ReceiptLine rerireda_receipt_line(const AnalysisReceiptResult& result) {
  receipt::AnalysisSummary line;
  line.summary = result.overview_path;
  if (line.summary.empty()) line.summary = result.path;
  if (line.summary.empty()) line.summary = std::string(kDefaultOverviewPath);
  line.file_count = result.file_count;
  line.detail = content_or_display(result.content, result.display_result);
  line.detail_level = kShownContentLevel;
  return line;
}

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
    const bool noted = std::any_of(lines.begin(), lines.end(), [](const ReceiptLine& line) {
      const auto* note = std::get_if<receipt::PlainText>(&line);
      return note != nullptr && trim_white_space(note->text) == kTransportTruncationNote;
    });
    if (!noted) lines.push_back(receipt::PlainText{std::string(kTransportTruncationNote)});
  }
}

}  // namespace quorvex::tools::wire
