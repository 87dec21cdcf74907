#include "brain/tool_result_summaries.h"

#include "support/text.h"

namespace quorvex::brain {
namespace {

constexpr std::size_t kSceneByteLimit = 160;
constexpr std::size_t kSceneKeptCharacters = 159;

// The first `count` characters (Unicode scalar values) of a valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace

std::optional<Json> summarize_whiteboard_scene(std::size_t position, const Json& scene) {
  if (!scene.is_object()) return std::nullopt;
  auto text_it = scene.find("scene");
  if (text_it == scene.end() || !text_it->is_string()) return std::nullopt;
  std::string text = trimmed(text_it->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  if (text.size() > kSceneByteLimit)
    text = std::string(first_characters(text, kSceneKeptCharacters)) + "\u2026";

  std::int64_t order = static_cast<std::int64_t>(position) + 1;
  auto order_it = scene.find("order");
  if (order_it != scene.end() && order_it->is_number_integer()) {
    // Unsigned JSON integers beyond the signed range are out of 1..8 anyway.
    const bool in_range = order_it->is_number_unsigned() ? order_it->get<std::uint64_t>() <= 8
                                                         : order_it->get<std::int64_t>() <= 8;
    const std::int64_t given = in_range ? order_it->get<std::int64_t>() : 0;
    if (given >= 1 && given <= 8) order = given;
  }
  return Json{{"order", order}, {"scene", text}};
}

std::vector<ResearchSource> unlisted_research_sources(const std::vector<ResearchSource>& sources,
                                                      std::string_view brief) {
  const std::string lowered_brief = ascii_lower(brief);
  std::vector<ResearchSource> listed;
  for (const ResearchSource& source : sources) {
    if (listed.size() >= kMaxListedResearchSources) break;
    if (trim_white_space(source.url).empty()) continue;
    if (lowered_brief.find(ascii_lower(source.url)) != std::string::npos) continue;
    listed.push_back(source);
  }
  return listed;
}

}  // namespace quorvex::brain
