#pragma once
// The two browsers that can serve as the agent browser, and the table of their constant facts.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "browser/core/agent_browser_settings.h"

namespace quorvex::browser {

enum class AgentBrowserKind : std::uint8_t { kOpera = 0, kChromeBeta = 1 };

// Table order: Opera first.
inline constexpr std::array<AgentBrowserKind, 2> kAgentBrowserKinds{AgentBrowserKind::kOpera,
                                                                     AgentBrowserKind::kChromeBeta};

std::string_view agent_browser_kind_id(AgentBrowserKind kind);            // "opera", "chrome-beta"
std::string_view agent_browser_display_name(AgentBrowserKind kind);       // "Opera", "Google Chrome Beta"
std::string_view agent_browser_description(AgentBrowserKind kind);
std::string_view agent_browser_download_url(AgentBrowserKind kind);
// The kind an id names exactly (case-sensitive, no aliases).
std::optional<AgentBrowserKind> agent_browser_kind_from_id(std::string_view id);

// Where the kind's executable is looked for, in order (from the settings).
const std::vector<std::filesystem::path>& browser_executable_candidate_list(const AgentBrowserSettings& settings,
                                                                           AgentBrowserKind kind);
// The first candidate that exists as a regular file (links followed); none when there is none.
// Blocking (file-system checks).
std::optional<std::filesystem::path> browser_executable_candidates(const AgentBrowserSettings& settings,
                                                                   AgentBrowserKind kind);

// One entry of the choice list the window shows.
struct AgentBrowserChoice {
  std::string_view id;
  std::string_view label;
  std::string_view description;
  std::string_view download_url;
  bool installed = false;
  bool selected = false;
  bool operator==(const AgentBrowserChoice&) const = default;
};

// One entry per kind of `kinds`, in that order; `installed` from the locator, `selected` when the
// kind is the stored preference. Blocking.
std::vector<AgentBrowserChoice> agent_browser_choices(const AgentBrowserSettings& settings,
                                                      const std::vector<AgentBrowserKind>& kinds,
                                                      std::optional<AgentBrowserKind> preferred);

}  // namespace quorvex::browser
