#include "browser/captures/kept_capture_previews.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include "browser/captures/capture_files.h"
#include "browser/launch/agent_browser_paths.h"

namespace quorvex::browser {
namespace {

// Gives the event's observation its kept preview; true when it gained one.
bool add_preview(Json& event, const std::filesystem::path& captures) {
  if (!event.is_object()) return false;
  const auto observation = event.find("observation");
  if (observation == event.end() || !observation->is_object() || observation->contains("screenshotPreview"))
    return false;
  const auto path = observation->find("screenshotPath");
  if (path == observation->end() || !path->is_string()) return false;
  auto preview = kept_capture_preview(captures, path->get_ref<const std::string&>());
  if (!preview) return false;
  (*observation)["screenshotPreview"] = std::move(*preview);
  return true;
}

bool add_previews(Json& value, const std::filesystem::path& captures) {
  bool changed = false;
  if (value.is_array()) {
    for (Json& item : value) changed = add_preview(item, captures) || changed;
    return changed;
  }
  const auto turns = value.is_object() ? value.find("turns") : value.end();
  if (!value.is_object() || turns == value.end() || !turns->is_array()) return false;
  for (Json& turn : *turns) {
    const auto events = turn.is_object() ? turn.find("rawEvents") : turn.end();
    if (!turn.is_object() || events == turn.end() || !events->is_array()) continue;
    for (Json& event : *events) changed = add_preview(event, captures) || changed;
  }
  return changed;
}

}  // namespace

std::string with_kept_capture_previews(std::string text, const AgentBrowserProcess& process) {
  if (text.find("\"screenshotPath\"") == std::string::npos) return text;
  auto captures = browser_captures_dir(process);
  if (!captures) return text;
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded() || !add_previews(value, *captures)) return text;
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void add_kept_capture_previews(std::vector<Json>& feed, const AgentBrowserProcess& process) {
  std::optional<std::filesystem::path> captures;
  for (Json& item : feed) {
    if (!item.is_object() || !item.contains("observation")) continue;
    const Json& observation = item["observation"];
    if (!observation.is_object() || !observation.contains("screenshotPath")) continue;
    if (!captures) {
      auto folder = browser_captures_dir(process);
      if (!folder) return;
      captures = std::move(*folder);
    }
    add_preview(item, *captures);
  }
}

}  // namespace quorvex::browser
