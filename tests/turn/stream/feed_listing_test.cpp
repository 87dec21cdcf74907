#include "turn/stream/feed_listing.h"

#include <gtest/gtest.h>

namespace quorvex::turn {
namespace {

TEST(FeedListing, SlashKeyedEntriesReplaceEarlierOnes) {
  std::map<std::string, std::string> map{{"/a", "old"}, {"b", "kept"}};
  insert_slash_keyed(map, "a", "new");
  insert_slash_keyed(map, "", "root");
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"/", "root"}, {"/a", "new"}, {"b", "kept"}}));
}

TEST(FeedListing, CountedListingsShareOneLineBudget) {
  ListingLineBudget budget{0, 3};
  std::vector<std::string> lines;
  push_counted_listing(budget, lines, "Created", {"a.txt", "b.txt"});
  push_counted_listing(budget, lines, "Empty", {});
  push_counted_listing(budget, lines, "Edited", {"c.txt", "d.txt"});
  push_counted_listing(budget, lines, "Deleted", {"e.txt"});
  EXPECT_EQ(lines, (std::vector<std::string>{"Created (2)", "- a.txt", "- b.txt", "Edited (2)", "- c.txt"}));
  EXPECT_EQ(budget.used, 3u);
}

}  // namespace
}  // namespace quorvex::turn
