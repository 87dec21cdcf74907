#pragma once
// Selection rules for what two agent tools report back: the short summary of one whiteboard
// scene, and which research sources are listed under "## Sources".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::brain {

// {order, scene}: the trimmed scene text (over 160 bytes: its first 159 characters and "…"),
// order the scene's `order` when an integer 1..8, else position + 1. Nothing for a blank scene.
std::optional<Json> summarize_whiteboard_scene(std::size_t position, const Json& scene);

struct ResearchSource {
  std::string title;
  std::string url;
};

inline constexpr std::size_t kMaxListedResearchSources = 8;

// The first sources (at most 8) with a non-blank URL that the brief does not already contain
// (ASCII case-insensitive).
std::vector<ResearchSource> unlisted_research_sources(const std::vector<ResearchSource>& sources,
                                                      std::string_view brief);

}  // namespace quorvex::brain
