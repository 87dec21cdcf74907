#include "browser/core/agent_browser_kind.h"

#include <system_error>

namespace quorvex::browser {

namespace {

struct KindRow {
  std::string_view id;
  std::string_view label;
  std::string_view description;
  std::string_view download_url;
};

const KindRow& row(AgentBrowserKind kind) {
  static constexpr KindRow kOpera{"opera", "Opera", "A separate everyday browser reserved for Quorvex.",
                                  "https://www.opera.com/download"};
  static constexpr KindRow kChromeBeta{"chrome-beta", "Google Chrome Beta",
                                       "Chrome's parallel Beta channel, isolated from Chrome Stable.",
                                       "https://www.google.com/chrome/beta/"};
  return kind == AgentBrowserKind::kOpera ? kOpera : kChromeBeta;
}

}  // namespace

std::string_view agent_browser_kind_id(AgentBrowserKind kind) { return row(kind).id; }
std::string_view agent_browser_display_name(AgentBrowserKind kind) { return row(kind).label; }
std::string_view agent_browser_description(AgentBrowserKind kind) { return row(kind).description; }
std::string_view agent_browser_download_url(AgentBrowserKind kind) { return row(kind).download_url; }

std::optional<AgentBrowserKind> agent_browser_kind_from_id(std::string_view id) {
  for (const auto kind : kAgentBrowserKinds) {
    if (agent_browser_kind_id(kind) == id) return kind;
  }
  return std::nullopt;
}

const std::vector<std::filesystem::path>& browser_executable_candidate_list(const AgentBrowserSettings& settings,
                                                                           AgentBrowserKind kind) {
  return kind == AgentBrowserKind::kOpera ? settings.opera_candidates : settings.chrome_beta_candidates;
}

std::optional<std::filesystem::path> browser_executable_candidates(const AgentBrowserSettings& settings,
                                                                   AgentBrowserKind kind) {
  for (const auto& candidate : browser_executable_candidate_list(settings, kind)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::vector<AgentBrowserChoice> agent_browser_choices(const AgentBrowserSettings& settings,
                                                      const std::vector<AgentBrowserKind>& kinds,
                                                      std::optional<AgentBrowserKind> preferred) {
  std::vector<AgentBrowserChoice> choices;
  choices.reserve(kinds.size());
  for (const auto kind : kinds) {
    const auto& facts = row(kind);
    choices.push_back({facts.id, facts.label, facts.description, facts.download_url,
                       browser_executable_candidates(settings, kind).has_value(), preferred == kind});
  }
  return choices;
}

}  // namespace quorvex::browser
