#include "turn/stream/feed_listing.h"

#include <utility>

namespace quorvex::turn {

void insert_slash_keyed(std::map<std::string, std::string>& map, std::string_view name, std::string value) {
  map["/" + std::string(name)] = std::move(value);
}

void push_counted_listing(ListingLineBudget& budget, std::vector<std::string>& lines, std::string_view title,
                          const std::vector<std::string>& items) {
  if (items.empty() || budget.used >= budget.cap) return;
  lines.push_back(std::string(title) + " (" + std::to_string(items.size()) + ")");
  for (const std::string& item : items) {
    if (budget.used >= budget.cap) break;
    lines.push_back("- " + item);
    ++budget.used;
  }
}

}  // namespace quorvex::turn
