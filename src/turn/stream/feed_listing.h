#pragma once
// Small listing helpers kept with the feed: slash-keyed map entries and counted listings that share
// one line budget.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::turn {

// Puts the value under "/" followed by the name (replacing what was there).
void insert_slash_keyed(std::map<std::string, std::string>& map, std::string_view name, std::string value);

// Lines written so far against the most a listing may write; shared by several listings.
struct ListingLineBudget {
  std::size_t used = 0;
  std::size_t cap = 0;
};

// When there are items and the budget is not spent: the heading "<title> (<count>)", then "- <item>"
// for each item while the budget lasts (each item line counts one; the heading counts none).
void push_counted_listing(ListingLineBudget& budget, std::vector<std::string>& lines, std::string_view title,
                          const std::vector<std::string>& items);

}  // namespace quorvex::turn
