#pragma once
// The typed facts kept about what a tool round did (files created or edited, files read, research queries,
// commands run, warnings), one variant per kind of fact, and the fold that keeps each fact once with its
// most informative version.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brain/file_check_entry.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::tools {

using SummaryPathList = std::vector<std::string>;

// Detail levels: 0 hides the detail; tool results that carry a detail set 4, browser actions 1.
inline constexpr std::uint8_t kToolResultDetailLevel = 4;
inline constexpr std::uint8_t kBrowserActionDetailLevel = 1;

namespace summary {

struct Created {
  SummaryPathList paths;
  bool operator==(const Created&) const = default;
};
struct Edited {
  SummaryPathList paths;
  bool operator==(const Edited&) const = default;
};
// Keyed by path and kind.
struct ArchitectureFileChecks {
  std::vector<brain::FileCheckEntry> checks;
  bool operator==(const ArchitectureFileChecks&) const = default;
};
// Keyed by language.
struct ArchitectureToolchains {
  std::vector<terminal::ToolchainRecord> toolchains;
  bool operator==(const ArchitectureToolchains&) const = default;
};
struct ReadIntoCurrentVersions {
  SummaryPathList paths;
  bool operator==(const ReadIntoCurrentVersions&) const = default;
};
// Relative paths without duplicates, sorted.
struct TerminalSeatedPaths {
  SummaryPathList paths;
  bool operator==(const TerminalSeatedPaths&) const = default;
};
struct QueryPaths {
  SummaryPathList paths;
  bool operator==(const QueryPaths&) const = default;
};
struct Researched {
  std::vector<std::string> queries;
  std::string detail;
  std::uint8_t detail_level = 0;
  bool operator==(const Researched&) const = default;
};
struct AnalysisSummary {
  std::optional<std::uint64_t> file_count;
  std::string summary;
  std::string detail;
  std::uint8_t detail_level = 0;
  bool operator==(const AnalysisSummary&) const = default;
};
struct McpCall {
  std::string text;
  std::string detail;
  bool failed = false;
  std::uint8_t detail_level = 0;
  bool operator==(const McpCall&) const = default;
};
struct Ran {
  std::string command;
  std::string result;
  std::string detail;
  bool background = false;
  std::uint8_t detail_level = 0;
  bool operator==(const Ran&) const = default;
};
struct BrowserAction {
  std::string text;
  std::uint8_t detail_level = 0;
  bool operator==(const BrowserAction&) const = default;
};
struct PlainText {
  std::string text;
  bool operator==(const PlainText&) const = default;
};
struct RepeatWarning {
  std::uint32_t count = 0;
  bool operator==(const RepeatWarning&) const = default;
};
struct NothingToReport {
  bool operator==(const NothingToReport&) const = default;
};
struct TerminalFailed {
  bool operator==(const TerminalFailed&) const = default;
};

}  // namespace summary

// The variants in their declaration order (the index is the variant's number).
using RoundSummaryItem = std::variant<
    summary::Created, summary::Edited, summary::ArchitectureFileChecks, summary::ArchitectureToolchains,
    summary::ReadIntoCurrentVersions, summary::TerminalSeatedPaths, summary::QueryPaths, summary::Researched,
    summary::AnalysisSummary, summary::McpCall, summary::Ran, summary::BrowserAction, summary::PlainText,
    summary::RepeatWarning, summary::NothingToReport, summary::TerminalFailed>;

// Folds each incoming item, in order, into `accumulated`: path lists of a kind grow one list without
// repeats, checks and toolchains are replaced by key, research, analysis, MCP and run lines keep their
// most informative version, plain texts and repeat warnings occur once, and "nothing to report" or a failed
// run stays only in an otherwise empty list. Items keep the place where they first appeared.
void merge_round_summary_items(std::vector<RoundSummaryItem>& accumulated,
                               std::vector<RoundSummaryItem> incoming);

}  // namespace quorvex::tools
