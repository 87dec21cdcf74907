#pragma once
// One receipt line of a tool call: what the call created or edited, the checks and toolchains of its
// writes, what it read, queried, researched, observed, ran or did in the browser, a note, a repeat warning,
// or a mark that renders nothing. The lines of a call form an ordered list; the turn renders them as the
// text of the call's tool message and narrows them when seated files leave the conversation.
//
// The alternatives and their members are those of the round summary items the tool round keeps, in the
// same order, so one list type can serve both.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brain/file_check_entry.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::tools::wire {

// Detail levels: 0 hides a line's content; tool results that carry content set 4.
inline constexpr std::uint8_t kShownContentLevel = 4;
// The detail level of a browser action line.
inline constexpr std::uint8_t kBrowserActionLevel = 1;

namespace receipt {

struct Created {
  std::vector<std::string> paths;
};
struct Edited {
  std::vector<std::string> paths;
};
struct ArchitectureFileChecks {
  std::vector<brain::FileCheckEntry> checks;
};
struct ArchitectureToolchains {
  std::vector<terminal::ToolchainRecord> toolchains;
};
struct ReadIntoCurrentVersions {
  std::vector<std::string> paths;
};
struct TerminalSeatedPaths {  // the paths a terminal run brought into view
  std::vector<std::string> paths;
};
struct QueryPaths {
  std::vector<std::string> paths;
};
struct Researched {
  std::vector<std::string> queries;
  std::string detail;  // the content shown under the line
  std::uint8_t detail_level = 0;
};
struct GlimmerodSummary {  // an observed overview
  std::optional<std::uint64_t> file_count;
  std::string summary;  // the overview path
  std::string detail;
  std::uint8_t detail_level = 0;
};
struct McpCall {
  std::string text;
  std::string detail;
  bool failed = false;
  std::uint8_t detail_level = 0;
};
struct Ran {
  std::string command;
  std::string result;
  std::string detail;
  bool background = false;
  std::uint8_t detail_level = 0;
};
struct BrowserAction {
  std::string text;
  std::uint8_t detail_level = 0;
};
struct PlainText {  // a note
  std::string text;
};
struct RepeatWarning {
  std::uint32_t count = 0;
};
struct NothingToReport {};
struct TerminalFailed {};

}  // namespace receipt

using ReceiptLine = std::variant<
    receipt::Created, receipt::Edited, receipt::ArchitectureFileChecks, receipt::ArchitectureToolchains,
    receipt::ReadIntoCurrentVersions, receipt::TerminalSeatedPaths, receipt::QueryPaths, receipt::Researched,
    receipt::GlimmerodSummary, receipt::McpCall, receipt::Ran, receipt::BrowserAction, receipt::PlainText,
    receipt::RepeatWarning, receipt::NothingToReport, receipt::TerminalFailed>;

}  // namespace quorvex::tools::wire
