#include "browser/page/working_tab_choice.h"

#include "browser/page/browser_urls.h"
#include "support/text.h"

namespace quorvex::browser {
namespace {

int browser_tab_rank(std::string_view url) {
  std::string lower = ascii_lower(url);
  if (is_blank_browser_url(lower)) return 0;
  if (lower.starts_with("https://")) return 30;
  if (lower.starts_with("http://")) return 20;
  if (lower.starts_with("file://")) return 10;
  return 5;
}

}  // namespace

std::optional<BrowserTab> pick_working_tab(const std::vector<BrowserTab>& tabs,
                                           std::optional<std::string_view> requested_id) {
  if (tabs.empty()) return std::nullopt;
  if (requested_id.has_value()) {
    for (const BrowserTab& tab : tabs) {
      if (tab.id == *requested_id) return tab;
    }
  }
  const BrowserTab* best = nullptr;
  int best_rank = 0;
  for (const BrowserTab& tab : tabs) {
    int rank = browser_tab_rank(tab.url);
    if (rank > 0 && rank >= best_rank) {
      best = &tab;
      best_rank = rank;
    }
  }
  return best != nullptr ? *best : tabs.front();
}

}  // namespace quorvex::browser
