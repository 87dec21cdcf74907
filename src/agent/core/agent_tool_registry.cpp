#include "agent/core/agent_tool_registry.h"

#include <array>
#include <utility>
#include <vector>

#include "agent/core/tool_unit.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// What the families handed over leave for the lookups: every tool's row in offer order and each kind's family.
struct InstalledTools {
  std::vector<const ToolFamily*> families;
  std::vector<AgentToolSpec> rows;
  std::array<const ToolFamily*, static_cast<std::size_t>(ToolKind::Reject)> by_kind{};
};

InstalledTools& installed() {
  static InstalledTools tools;
  return tools;
}

const ToolFamily* tool_family_of(ToolKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  const auto& by_kind = installed().by_kind;
  return index < by_kind.size() ? by_kind[index] : nullptr;
}

// The labels of a name the registry does not know.
constexpr ToolKindLabels kUnknownToolLabels{"reject", "Working", "Failed", "Stopped", "Working"};

const ToolKindLabels& labels_of(ToolKind kind) {
  const ToolFamily* family = tool_family_of(kind);
  return family != nullptr ? family->labels : kUnknownToolLabels;
}

bool equals_ascii_case_insensitive(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The first family whose round opening the call's name as written (trimmed) is, or begins with, or null.
const ToolFamily* family_opening_round(const ToolCall& call) {
  const std::string_view name = trim_white_space(call.name);
  for (const ToolFamily* family : installed().families) {
    const ToolRoundOpening& opening = family->round_opening;
    for (std::string_view spelling : opening.spellings) {
      if (name == spelling) return family;
    }
    for (std::string_view prefix : opening.prefixes) {
      if (name.starts_with(prefix)) return family;
    }
  }
  return nullptr;
}

}  // namespace

void install_agent_tool_families(std::span<const ToolFamily* const> families) {
  InstalledTools tools;
  for (const ToolFamily* family : families) {
    tools.families.push_back(family);
    const auto kind = static_cast<std::size_t>(family->kind);
    if (kind < tools.by_kind.size() && tools.by_kind[kind] == nullptr) tools.by_kind[kind] = family;
    for (const ToolDeclaration& tool : family->tools) {
      tools.rows.push_back(AgentToolSpec{tool.name, tool.description, tool.aliases, family->kind});
    }
  }
  installed() = std::move(tools);
}

std::span<const AgentToolSpec> agent_tool_registry() { return installed().rows; }

std::span<const ToolFamily* const> installed_tool_families() { return installed().families; }

const AgentToolSpec* find_tool_spec(std::string_view name) {
  for (const AgentToolSpec& row : agent_tool_registry()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

const AgentToolSpec* lookup_tool_spec(std::string_view name) {
  const std::string_view trimmed_name = trim_white_space(name);
  if (trimmed_name.empty()) return nullptr;
  if (const AgentToolSpec* row = find_tool_spec(trimmed_name)) return row;
  if (trimmed_name.find('.') != std::string_view::npos) {
    std::string underscored(trimmed_name);
    for (char& c : underscored) {
      if (c == '.') c = '_';
    }
    if (const AgentToolSpec* row = find_tool_spec(underscored)) return row;
  }
  for (const AgentToolSpec& row : agent_tool_registry()) {
    for (std::string_view alias : row.aliases) {
      if (alias == trimmed_name) return &row;
    }
  }
  return nullptr;
}

const ToolDeclaration* lookup_tool_declaration(std::string_view name) {
  const AgentToolSpec* row = lookup_tool_spec(name);
  if (row == nullptr) return nullptr;
  for (const ToolFamily* family : installed().families) {
    for (const ToolDeclaration& tool : family->tools) {
      if (tool.name == row->name) return &tool;
    }
  }
  return nullptr;
}

std::optional<std::string> canonical_tool_wire_name(std::string_view name) {
  const AgentToolSpec* row = lookup_tool_spec(name);
  if (row == nullptr) return std::nullopt;
  return std::string(row->name);
}

std::string wire_tool_name_or_raw(std::string_view name) {
  if (const AgentToolSpec* row = lookup_tool_spec(name)) return std::string(row->name);
  return trimmed(name);
}

ToolKind tool_kind_of_name(std::string_view name) {
  const AgentToolSpec* row = lookup_tool_spec(name);
  return row == nullptr ? ToolKind::Reject : row->kind;
}

std::string_view wire_kind(ToolKind kind) { return labels_of(kind).wire_kind; }

bool is_browser_tool(std::string_view name) {
  const AgentToolSpec* row = lookup_tool_spec(name);
  if (row == nullptr) return false;
  const ToolFamily* family = tool_family_of(row->kind);
  return family != nullptr && family->works_in_browser_tab;
}

std::string_view offering_tool_name(std::string_view canonical) {
  for (const ToolFamily* family : installed().families) {
    for (const ToolDeclaration& tool : family->tools) {
      if (tool.name == canonical && !tool.offered_with.empty()) return tool.offered_with;
    }
  }
  return canonical;
}

const ToolKindLabels& tool_kind_labels(ToolKind kind) { return labels_of(kind); }

std::string tool_kind_done_label(ToolKind kind) { return std::string(labels_of(kind).done); }

std::string tool_kind_failure_label(ToolKind kind, std::string_view error) {
  const ToolKindLabels& labels = labels_of(kind);
  const bool stopped = equals_ascii_case_insensitive(trim_white_space(error), "cancelled");
  return std::string(stopped ? labels.stopped : labels.failed);
}

std::string tool_kind_stopped_label(ToolKind kind) { return std::string(labels_of(kind).stopped); }

std::string tool_kind_progress_label(ToolKind kind, std::size_t count) {
  std::string label(labels_of(kind).progress);
  if (labels_of(kind).progress_counts_jobs && count > 1) {
    label += " \u00b7 " + std::to_string(count);
  }
  return label;
}

bool round_has_workspace_lookup(std::span<const ToolCall> calls) {
  for (const ToolCall& call : calls) {
    const ToolFamily* family = family_opening_round(call);
    if (family != nullptr && family->round_opening.line.empty()) return true;
  }
  return false;
}

std::string_view round_opening_line(std::span<const ToolCall> calls) {
  for (const ToolCall& call : calls) {
    const ToolFamily* family = family_opening_round(call);
    if (family != nullptr && !family->round_opening.line.empty()) return family->round_opening.line;
  }
  return {};
}

}  // namespace quorvex::tools
